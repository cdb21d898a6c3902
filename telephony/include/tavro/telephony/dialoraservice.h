#pragma once

#include "tavro/net/httpclient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavro {

class IniFile;

// The service account of section "Dialora" of "Dialora.ini".
struct DialoraSettings {
    QString url;
    QString agentId;
    QString password;
    QString key;
    QString areaCode;
};

// A request address ready to send, and the same address with the account password masked for
// every place a person or a log sees it.
struct DialoraRequest {
    QString address;
    QString shownAddress;
};

// A trimmed reply of the service: "0" (success), "-N" (an error code) or a JSON object,
// possibly wrapped in one pair of square brackets.
class DialoraReply {
public:
    DialoraReply() = default;
    explicit DialoraReply(const QString &text);
    // Decodes the body (UTF-8 when it is valid UTF-8, else GBK) and trims it.
    static DialoraReply fromBody(const QByteArray &body);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool isSuccess() const { return m_text == QLatin1String("0"); }
    bool isErrorCode() const { return m_text.startsWith(QLatin1Char('-')); }
    // A field of the reply read as a JSON object, as text; empty when the field or the object is
    // missing (a reply that does not parse yields no fields).
    QString field(const QString &name) const;

private:
    QString m_text;
};

// Talks to the hosted telephony service for one form: builds each request from its template
// in "Dialora.ini", signs it, sends it with the form's own HTTP client (so cookies stay per
// form) and looks up the reply messages.
class TDialoraService {
public:
    // A filled placeholder value; a secret one is masked in the shown address.
    struct Arg {
        QVariant value;
        bool secret = false;
    };

    TDialoraService();
    ~TDialoraService();
    TDialoraService(const TDialoraService &) = delete;
    TDialoraService &operator=(const TDialoraService &) = delete;

    // Takes the settings file (owned by the framework) and reads the account; null forgets it.
    void setIni(IniFile *ini);
    const DialoraSettings &settings() const { return m_settings; }

    DialoraRequest addUser(const QString &seatName, const QString &telNo, int userType, bool recording) const;
    DialoraRequest editUser(const QString &telNo, const QString &seatName, int userType) const;
    DialoraRequest checkUser(const QString &telNo) const;
    DialoraRequest deleteUser(const QString &telNo) const;
    DialoraRequest userLogin(const QString &seatPhone) const;
    DialoraRequest webcall(const QString &seatPhone, const QString &called, const QDateTime &now) const;
    DialoraRequest record(const QString &callId) const;
    DialoraRequest hangup(const QString &seatPhone) const;
    // "PlayURL" of section "Action" followed by the recording's file name.
    QString playbackAddress(const QString &fileName) const;

    // Sends the request as HTTP GET; false on a network or HTTP error (see errorString).
    bool send(const DialoraRequest &request, DialoraReply *reply);
    QString errorString() const { return m_error; }

    // The text configured for a reply in its section; empty for a code that is not listed.
    QString replyMessage(const QString &section, const DialoraReply &reply) const;

    // ---- the pieces, public for their own tests
    // MD5 over the GBK bytes of the parts joined without separator, 32 lowercase hex digits.
    static QString checkDigest(const QStringList &parts);
    // "yymmddhhnnsszzz": 15 digits of local time down to the millisecond.
    static QString timeStamp(const QDateTime &time);
    // Fills "%s" and "%d" in order ("%%" is a percent sign). Values are escaped so that none
    // can end its parameter or start another; with masked set, secret values show as "***".
    static QString fill(const QString &pattern, const QList<Arg> &args, bool masked = false);
    static QString trimReply(const QString &text);

    // Certificate bundle for HTTPS instead of the system's trusted certificates; tests point it at
    // their own authority.
    static void setCaFile(const QString &path);

    static constexpr int ConnectTimeoutMs = 5000;
    static constexpr int RequestTimeoutMs = 20000;

private:
    QString actionTemplate(const QString &action, const QString &defaultTemplate) const;
    DialoraRequest build(const QString &action, const QString &defaultTemplate, const QList<Arg> &args) const;

    IniFile *m_ini = nullptr;
    DialoraSettings m_settings;
    net::HttpClient m_http;
    QString m_error;
};

} // namespace tavro
