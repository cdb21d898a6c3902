#pragma once

#include <QString>

namespace tavro::net::test {

// A throw-away CA and a server certificate for 127.0.0.1 and localhost, made with the openssl
// command line in a folder of the test's own.
struct TestCertificates {
    QString caFile;
    QString certFile;
    QString keyFile;
    QString error;

    bool make(const QString &folder);
};

} // namespace tavro::net::test
