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
    reset();
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_curl);
}

void CurlEasy::reset()
{
    curl_easy_reset(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlEasy::onWrite);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlEasy::onProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
}

CURLcode CurlEasy::perform(const Sink &sink, const ProgressCallback &progress, QIODevice *upload)
{
    m_sink = sink ? &sink : nullptr;
    m_progress = progress ? &progress : nullptr;
    m_upload = upload;
    m_aborted = false;
    m_errorBuffer[0] = '\0';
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

QString CurlEasy::errorText(CURLcode code) const
{
    if (m_aborted)
        return QStringLiteral("传输已中止");
    const QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

size_t CurlEasy::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    const size_t bytes = size * count;
    if (me->m_sink && !(*me->m_sink)(data, bytes))
        return 0; // anything but bytes makes libcurl stop with a write error
    return bytes;
}

size_t CurlEasy::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    const qint64 got = me->m_upload->read(data, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

int CurlEasy::onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto *me = static_cast<CurlEasy *>(self);
    if (!me->m_progress)
        return 0;
    const bool up = me->m_upload != nullptr;
    if ((*me->m_progress)(up ? ulNow : dlNow, up ? ulTotal : dlTotal))
        return 0;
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
    const Sink sink = [&file](const char *data, size_t size) { return file.write(data, qint64(size)) == qint64(size); };
    bool ok = transfer(sink);
    if (file.error() != QFileDevice::NoError || (ok && !file.flush())) {
        ok = false;
        *fileError = file.errorString();
    }
    file.close();
    if (!ok)
        file.remove();
    return ok;
}

} // namespace tavro::net::detail
