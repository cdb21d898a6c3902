/*
 * Wraps libzip so an .xlsx package can be read as named parts, each unpacked on its own within
 * UnpackLimits, and written out again as a new package. open checks the file size and the entry
 * count, then records each named entry in m_names (in directory order) and in m_index (name to
 * entry index). read and save find parts only through that index. read adds each successful unpack
 * to a running total, so the package-wide limit covers every read over the object's life. save
 * copies untouched parts from the open package while the new archive is written, so the package
 * must stay open until save returns.
 */
#include "zippackage.h"

#include <QFile>
#include <zip.h>

namespace tavro::office {

namespace {

// The fastest level: on the repetitive XML of a filled sheet it packs within a few percent of the default
// level at a third of the time, and compressing the sheet was the largest part of saving a report.
constexpr int kDeflateLevel = 1;

// libzip's message for the error, read in the local 8-bit encoding.
QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

QString unpackLimitError(const UnpackLimits &limits)
{
    // Shifting by 20 turns bytes into whole MiB, rounding down: a limit of 100 MiB plus a few
    // bytes still reads as 100.
    return QStringLiteral("工作簿文件异常：解压后的内容超过上限（单个部件 %1 MiB，合计 %2 MiB），已拒绝读取")
        .arg(limits.maxEntryBytes >> 20)
        .arg(limits.maxTotalBytes >> 20);
}

ZipPackage::~ZipPackage()
{
    // An archive opened read-only has nothing to write, so it is discarded rather than closed.
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipPackage::open(const QString &path, const UnpackLimits &limits, QString *error, Use use)
{
    // Stored before any check, so that read applies the same limits the package was opened with.
    m_limits = limits;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：%1（%2）").arg(path, file.errorString());
        return false;
    }
    // Refuses an oversized file before any of it is read into memory for editing.
    if (file.size() > limits.maxFileBytes) {
        *error = QStringLiteral("文件过大：%1").arg(path);
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *src = nullptr;
    if (use == Use::Editing) {
        // The buffer source is created with its free flag 0, so it does not own the bytes. m_data
        // must keep them alive for as long as m_zip lives, and as a member it does.
        m_data = file.readAll();
        src = zip_source_buffer_create(m_data.constData(), static_cast<zip_uint64_t>(m_data.size()), 0, &zerr);
    } else {
        // Reading only: libzip reads the file itself as parts are unpacked, over its whole length
        // (start 0, length -1).
        src = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &zerr);
    }
    if (!src) {
        *error = zipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    m_zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!m_zip) {
        // When opening fails, the source still belongs to the caller and has to be freed here.
        zip_source_free(src);
        *error = QStringLiteral("不是有效的 .xlsx 工作簿：%1（%2）").arg(path, zipErrorText(&zerr));
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    // Checked before the loop, so a directory that claims a huge entry count never fills m_names
    // and m_index.
    if (count > limits.maxEntries) {
        *error = QStringLiteral("工作簿文件异常：包含 %1 个部件，超过上限 %2").arg(count).arg(limits.maxEntries);
        zip_discard(m_zip);
        m_zip = nullptr;
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // Entries without a name go into neither table, so neither read nor save can reach them.
        if (!name)
            continue;
        m_names.emplace_back(name);
        // If a name occurs twice, m_names lists it twice while the map keeps the later index. save
        // then adds the later entry twice under that name with overwrite, which leaves one copy.
        m_index[name] = i;
    }
    return true;
}

bool ZipPackage::contains(const std::string &name) const
{
    return m_index.count(name) != 0;
}

bool ZipPackage::read(const std::string &name, std::string &out, QString *error)
{
    out.clear();
    const auto it = m_index.find(name);
    if (it == m_index.end()) {
        *error = QStringLiteral("工作簿缺少部件 %1").arg(QString::fromStdString(name));
        return false;
    }
    // The sizes in the directory may lie; they only serve to refuse early. The real bound is the count below.
    zip_stat_t st;
    zip_stat_init(&st);
    // Worked case: with 90 MiB already unpacked and a 100 MiB total, a part whose directory claims
    // 12 MiB is refused here without being opened.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(it->second), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        const auto size = static_cast<qint64>(st.size);
        if (size > m_limits.maxEntryBytes || m_unpacked + size > m_limits.maxTotalBytes) {
            *error = unpackLimitError(m_limits);
            return false;
        }
        // The check above bounds this reservation, so a false size claim can cost at most the
        // entry limit.
        out.reserve(static_cast<size_t>(size));
    }
    zip_file_t *zf = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(it->second), 0);
    if (!zf) {
        *error = QStringLiteral("无法读取部件 %1：%2").arg(QString::fromStdString(name), QString::fromLocal8Bit(zip_strerror(m_zip)));
        return false;
    }
    // Parts are copied in 64 KiB chunks through a buffer on the stack.
    char buf[1 << 16];
    qint64 got = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n < 0) {
            *error = QStringLiteral("无法读取部件 %1：%2").arg(QString::fromStdString(name), QString::fromLocal8Bit(zip_file_strerror(zf)));
            zip_fclose(zf);
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        got += n;
        // Counts the bytes that actually came out, so a part whose stated size is false is stopped
        // too. The check runs before appending, so out never holds more than the entry limit.
        if (got > m_limits.maxEntryBytes || m_unpacked + got > m_limits.maxTotalBytes) {
            zip_fclose(zf);
            out.clear();
            // Gives back the memory of a refused part, which may be close to the limit.
            out.shrink_to_fit();
            *error = unpackLimitError(m_limits);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(zf);
    // Only a complete read counts toward the package total; a failed read leaves it unchanged.
    m_unpacked += got;
    return true;
}

bool ZipPackage::save(const QString &path, const std::map<std::string, std::string> &replaced,
                      const std::set<std::string> &removed, QString *error) const
{
    int zerr = 0;
    const QByteArray encoded = QFile::encodeName(path);
    // libzip writes nothing to disk until zip_close, so until then ZIP_TRUNCATE only starts the
    // new archive empty.
    zip_t *out = zip_open(encoded.constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!out) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        *error = QStringLiteral("无法写入文件：%1（%2）").arg(path, zipErrorText(&e));
        zip_error_fini(&e);
        return false;
    }
    // Every error after the archive exists goes through here. zip_discard drops the unwritten
    // archive, so nothing is written at path.
    auto fail = [&](const QString &what) {
        *error = QStringLiteral("无法写入文件：%1（%2）").arg(path, what);
        zip_discard(out);
        return false;
    };
    auto addBuffer = [&](const std::string &name, const std::string &content) {
        // The buffer source does not copy content, and libzip reads it only at zip_close. The
        // strings in replaced must therefore live until save ends, which they do as its arguments.
        zip_source_t *s = zip_source_buffer(out, content.data(), content.size(), 0);
        if (!s)
            return false;
        const zip_int64_t idx = zip_file_add(out, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            return false;
        }
        zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, kDeflateLevel);
        return true;
    };
    // Walks the original directory order, so untouched and replaced parts keep their places.
    for (const std::string &name : m_names) {
        if (removed.count(name))
            continue;
        const auto rep = replaced.find(name);
        if (rep != replaced.end()) {
            if (!addBuffer(name, rep->second))
                return fail(QString::fromLocal8Bit(zip_strerror(out)));
            continue;
        }
        // Untouched parts keep their packed bytes.
        zip_source_t *s = zip_source_zip(out, m_zip, static_cast<zip_uint64_t>(m_index.at(name)), ZIP_FL_COMPRESSED, 0, -1);
        if (!s)
            return fail(QString::fromLocal8Bit(zip_strerror(out)));
        if (zip_file_add(out, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            return fail(QString::fromLocal8Bit(zip_strerror(out)));
        }
    }
    // Names that were not in the original package are appended after it, in the map's sorted
    // order.
    for (const auto &[name, content] : replaced) {
        if (!m_index.count(name) && !addBuffer(name, content))
            return fail(QString::fromLocal8Bit(zip_strerror(out)));
    }
    // When zip_close fails, the archive stays open and still has to be discarded, which fail does.
    if (zip_close(out) != 0)
        return fail(QString::fromLocal8Bit(zip_strerror(out)));
    return true;
}

} // namespace tavro::office
