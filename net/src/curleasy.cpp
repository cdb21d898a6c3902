/*
 * Wraps one libcurl easy handle: reset() clears the options and then reinstalls the error buffer
 * and the static write, read and progress trampolines. perform() points the per-call slots at the
 * caller's sink, progress callback and upload device only for the length of curl_easy_perform. The
 * trampolines reach the object through the this pointer given to libcurl as user data, so the
 * object must not move while a transfer runs. errorText() turns a result code into a user-facing
 * summary with libcurl's own detail appended. writeToFile() runs a transfer whose sink writes into
 * a file, and removes that file on any failure.
 */
#include "curleasy.h"

#include <QFile>
#include <QIODevice>

#include <mutex>

namespace tavro::net::detail {

CurlEasy::CurlEasy()
{
    // curl_global_init is not thread-safe on its own; once per process is all it needs.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
    // Installs the callbacks right away, so even the first request has a write callback and a
    // progress callback.
    reset();
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_curl);
}

void CurlEasy::reset()
{
    // curl_easy_reset drops every option, including the callbacks and the error buffer, so they
    // are set again here; live connections, cookies and the DNS cache survive it.
    curl_easy_reset(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which matters when requests run outside
    // the main thread.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlEasy::onWrite);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlEasy::onProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    // libcurl keeps progress callbacks off by default; 0 turns them on so onProgress can abort a
    // transfer.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
}

CURLcode CurlEasy::perform(const Sink &sink, const ProgressCallback &progress, QIODevice *upload)
{
    // Stores the addresses of the caller's objects, not copies, so they are valid only until
    // perform returns, which is why they are cleared after it. An empty std::function is stored as
    // null so the trampolines skip it.
    m_sink = sink ? &sink : nullptr;
    m_progress = progress ? &progress : nullptr;
    m_upload = upload;
    m_aborted = false;
    m_errorBuffer[0] = '\0';
    // The read callback is set only for uploads, and reset() removes it again before the next
    // request.
    if (upload) {
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &CurlEasy::onRead);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, this);
    }
    const CURLcode code = curl_easy_perform(m_curl);
    m_sink = nullptr;
    m_progress = nullptr;
    m_upload = nullptr;
    return code;
}

namespace {

// What went wrong, in the words of the people using the client; libcurl's own sentence follows
// as the detail an administrator needs.
QString summary(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("服务器地址无效");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("找不到服务器（无法解析服务器名称）");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接到服务器");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("服务器响应超时");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("无法建立安全连接（服务器证书未通过验证）");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("服务器拒绝登录，请检查用户名和密码");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("服务器拒绝访问");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("服务器上没有这个文件");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("无法保存收到的数据");
    case CURLE_READ_ERROR:
        return QStringLiteral("无法读取要发送的文件");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("与服务器的连接中断");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("服务器转向次数过多");
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
        return QStringLiteral("服务器拒绝了这个操作");
    default:
        return QStringLiteral("网络错误");
    }
}

} // namespace

QString CurlEasy::errorText(CURLcode code) const
{
    // When the progress callback stopped the transfer, this fixed message replaces libcurl's
    // generic callback error, so the user sees a deliberate stop.
    if (m_aborted)
        return QStringLiteral("传输已中止");
    // libcurl writes a more specific message into the error buffer; when it left nothing there,
    // the generic text for the code is used instead.
    QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(code));
    return QStringLiteral("%1（详细信息：%2）").arg(summary(code), detail);
}

size_t CurlEasy::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    const size_t bytes = size * count;
    // With no sink, every byte is accepted and dropped.
    if (me->m_sink && !(*me->m_sink)(data, bytes))
        return 0; // anything but bytes makes libcurl stop with a write error
    return bytes;
}

size_t CurlEasy::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    // A return of 0 at the end of the device tells libcurl the upload is complete, and a read
    // error becomes an abort.
    const qint64 got = me->m_upload->read(data, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

int CurlEasy::onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto *me = static_cast<CurlEasy *>(self);
    if (!me->m_progress)
        return 0;
    // An upload reports the sent counts and every other transfer the received ones, so one
    // callback type serves both directions.
    const bool up = me->m_upload != nullptr;
    if ((*me->m_progress)(up ? ulNow : dlNow, up ? ulTotal : dlTotal))
        return 0;
    // Remembered so errorText and the clients can tell an abort from a network failure; the
    // non-zero return makes libcurl stop.
    me->m_aborted = true;
    return 1;
}

bool writeToFile(const QString &path, const std::function<bool(const Sink &)> &transfer, QString *fileError)
{
    fileError->clear();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *fileError = file.errorString();
        return false;
    }
    // A short write returns false, which stops the transfer as a write error instead of leaving a
    // gap in the file.
    const Sink sink = [&file](const char *data, size_t size) { return file.write(data, qint64(size)) == qint64(size); };
    bool ok = transfer(sink);
    // A file error overrides a reported success. flush is tried only after a successful transfer,
    // since a failed file is removed anyway. fileError is filled only when the file itself failed.
    if (file.error() != QFileDevice::NoError || (ok && !file.flush())) {
        ok = false;
        *fileError = file.errorString();
    }
    file.close();
    // A failed transfer or write leaves no partial file behind.
    if (!ok)
        file.remove();
    return ok;
}

} // namespace tavro::net::detail
