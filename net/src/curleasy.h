#pragma once

#include "tavro/net/progress.h"

#include <QString>

#include <curl/curl.h>

#include <functional>

class QIODevice;

namespace tavro::net::detail {

// Receives the body in pieces; returning false stops the transfer as a write error.
using Sink = std::function<bool(const char *data, size_t size)>;

// One libcurl easy handle with the callbacks both clients need. The handle lives as long as its
// client so connections and cookies are reused between requests.
class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *handle() const { return m_curl; }
    // Clears the options of the previous request; live connections and cookies stay.
    void reset();
    // Runs the prepared request. A write callback is always installed (libcurl would print to
    // stdout otherwise). aborted() tells whether the progress callback stopped it.
    CURLcode perform(const Sink &sink, const ProgressCallback &progress, QIODevice *upload = nullptr);
    bool aborted() const { return m_aborted; }
    QString errorText(CURLcode code) const;

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

    CURL *m_curl = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    const Sink *m_sink = nullptr;
    const ProgressCallback *m_progress = nullptr;
    QIODevice *m_upload = nullptr;
    bool m_aborted = false;
};


// Opens path for writing and runs transfer with a sink into it. When the transfer fails, or the
// file cannot be written, the file is removed again: a half file must not pass for a download.
// fileError receives the file's own error (empty when the file was not the problem).
bool writeToFile(const QString &path, const std::function<bool(const Sink &)> &transfer, QString *fileError);

} // namespace tavro::net::detail
