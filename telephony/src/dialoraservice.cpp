/*
 * Builds and sends the GET requests of a hosted telephony service and reads its replies. setIni
 * reads the base address, agent id, password, key and area code once from the [Dialora] section.
 * Each action method then fills a query template, taken from the [Action] section or a built-in
 * default, through build and fill. The result is a DialoraRequest with two addresses: the real
 * one, and one for display whose base goes through net::maskedUrl and whose secret values read
 * "***". send fetches the real address over m_http using the shared CA file and wraps the body in
 * a DialoraReply. That reply is decoded from GBK, trimmed, and can pick a field out of a JSON
 * object. replyMessage turns a reply code into text from a named ini section.
 */
#include "tavro/telephony/dialoraservice.h"

#include "basalt/inifile.h"
#include "tavro/frame/gbk.h"
#include "tavro/net/maskedurl.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace tavro {

namespace {

// Section read once by setIni; the [Action] section is read again on every request, so template
// changes take effect without calling setIni.
const QString SectionDialora = QStringLiteral("Dialora");
const QString SectionAction = QStringLiteral("Action");

// The service speaks the request address the old clients sent; it checks the agent.
const QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
// Accept header set once in the constructor and sent with every get of the object.
const QString AcceptTypes = QStringLiteral("text/html, */*");
// Replaces secret values in display addresses and the password in transport error messages.
const QString Masked = QStringLiteral("***");

// Shared by every TDialoraService: setCaFile only stores the path, and each send hands it to
// m_http just before its request, so a change applies from the next send on.
QString s_caFile;

// Characters that would end a value or change the meaning of the address.
bool needsEscape(QChar c)
{
    // Matches control characters, DEL and the seven listed ASCII characters. Every other
    // character, including non-ASCII text such as a Chinese seat name, passes into the address
    // unchanged.
    return c.unicode() < 0x20 || c.unicode() == 0x7f
        || QStringLiteral("%&=#+? ").contains(c);
}

// Percent-encodes only the characters needsEscape picks, in uppercase hex. For example "a b&c"
// becomes "a%20b%26c", because space is 0x20 and '&' is 0x26.
QString escapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!needsEscape(c)) {
            out += c;
            continue;
        }
        // Every character that reaches here is below 0x80, so its UTF-8 form is a single byte and
        // yields exactly one "%XX".
        for (char byte : QString(c).toUtf8())
            out += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// "%d" takes a whole number. A text value that holds one goes in unchanged (call ids can pass
// the 32-bit range); any other text goes in escaped as it is, so the service sees what the
// caller had and answers with its own error code.
QString numberText(const QVariant &value)
{
    static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
    // Only the trimmed text is tested and sent, so " 42 " goes out as "42". A text like "U9" fails
    // the pattern and goes out escaped from the untrimmed original.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return whole.match(text).hasMatch() ? text : escapeValue(value.toString());
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Any type that is neither text nor bool is read as a 64-bit integer, so an int userType of 5
    // gives "5".
    return QString::number(value.toLongLong());
}

} // namespace

// ---- DialoraReply

DialoraReply::DialoraReply(const QString &text)
    : m_text(TDialoraService::trimReply(text))
{
}

// The body is decoded as GBK, and the constructor then trims it through trimReply.
DialoraReply DialoraReply::fromBody(const QByteArray &body)
{
    return DialoraReply(gbk::decodeText(body));
}

// Returns the named top-level value of a JSON object reply as text. Strings come back as they are,
// numbers and booleans through QVariant, and arrays or objects as compact JSON. A missing or null
// value, or a reply that is not an object, gives an empty string, so "oops" or "-1" yields "".
QString DialoraReply::field(const QString &name) const
{
    QString json = m_text;
    if (json.startsWith(QLatin1Char('[')))
        json = json.mid(1, json.size() - 2);
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return {};
    const QJsonValue value = doc.object().value(name);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// ---- TDialoraService

TDialoraService::TDialoraService()
{
    // Headers and timeouts are set once here and hold for every request this object sends.
    m_http.setUserAgent(UserAgent);
    m_http.setHeader(QStringLiteral("Accept"), AcceptTypes);
    // A dead service must not hold the form for long: the client waits for each reply.
    m_http.setConnectTimeout(ConnectTimeoutMs);
    m_http.setTimeout(RequestTimeoutMs);
}

TDialoraService::~TDialoraService() = default;

// A static setter: it changes the CA file of every instance, starting with each instance's next
// send.
void TDialoraService::setCaFile(const QString &path)
{
    s_caFile = path;
}

// Clears the settings before reading them, so a null ini leaves every setting empty and the
// request addresses consist of the template alone. The pointer is kept for actionTemplate and
// replyMessage, so the IniFile must outlive later calls.
void TDialoraService::setIni(IniFile *ini)
{
    m_ini = ini;
    m_settings = {};
    if (!ini)
        return;
    m_settings.url = ini->ReadString(SectionDialora, QStringLiteral("URL"));
    m_settings.agentId = ini->ReadString(SectionDialora, QStringLiteral("Agentid"));
    m_settings.password = ini->ReadString(SectionDialora, QStringLiteral("Passwd"));
    m_settings.key = ini->ReadString(SectionDialora, QStringLiteral("Key"));
    m_settings.areaCode = ini->ReadString(SectionDialora, QStringLiteral("AreaCode"));
}

// Reads the template on each call and passes the built-in default to ReadString as its fallback.
// Without an ini, only the default is used.
QString TDialoraService::actionTemplate(const QString &action, const QString &defaultTemplate) const
{
    return m_ini ? m_ini->ReadString(SectionAction, action, defaultTemplate) : defaultTemplate;
}

// Both addresses come from the same template. The second one goes through masked fill, so secret
// arguments read "***" while the first one carries their escaped values.
DialoraRequest TDialoraService::build(const QString &action, const QString &defaultTemplate, const QList<Arg> &args) const
{
    const QString pattern = actionTemplate(action, defaultTemplate);
    // The service address of the settings may carry a password or a token of its own.
    return {m_settings.url + fill(pattern, args), net::maskedUrl(m_settings.url) + fill(pattern, args, true)};
}

// Arguments are handed to fill strictly in this order, so a template from [Action] must keep the
// placeholders in the same order. The digest covers key + telNo; for key "k" and number "8001"
// that is the MD5 of "k8001".
DialoraRequest TDialoraService::addUser(const QString &seatName, const QString &telNo, int userType, bool recording) const
{
    const DialoraSettings &s = m_settings;
    return build(QStringLiteral("AddUser"),
                 QStringLiteral("adduser.jsp?userName=%s&telNo=%s&agentid=%s&userType=%d&passwd=%s&key=%s&recording=%d"),
                 {{seatName}, {telNo}, {s.agentId}, {userType}, {s.password, true}, {checkDigest({s.key, telNo})},
                  {recording ? 1 : 0}});
}

// The argument order differs from addUser, with telNo first, matching this default template.
DialoraRequest TDialoraService::editUser(const QString &telNo, const QString &seatName, int userType) const
{
    const DialoraSettings &s = m_settings;
    return build(QStringLiteral("EditUser"),
                 QStringLiteral("update_user.jsp?telNo=%s&key=%s&passwd=%s&userName=%s&userType=%d&agentid=%s"),
                 {{telNo}, {checkDigest({s.key, telNo})}, {s.password, true}, {seatName}, {userType}, {s.agentId}});
}

DialoraRequest TDialoraService::checkUser(const QString &telNo) const
{
    return build(QStringLiteral("CheckUser"), QStringLiteral("checkUser.jsp?telNo=%s&key=%s"),
                 {{telNo}, {checkDigest({m_settings.key, telNo})}});
}

DialoraRequest TDialoraService::deleteUser(const QString &telNo) const
{
    return build(QStringLiteral("DeleteUser"), QStringLiteral("deleteUser.jsp?telNo=%s&key=%s"),
                 {{telNo}, {checkDigest({m_settings.key, telNo})}});
}

// Has no built-in template. Without an [Action] Userlogin entry the pattern is empty and the
// request is the bare base address. The digest covers key + seat phone + password.
DialoraRequest TDialoraService::userLogin(const QString &seatPhone) const
{
    const DialoraSettings &s = m_settings;
    return build(QStringLiteral("Userlogin"), QString(),
                 {{seatPhone}, {s.password, true}, {checkDigest({s.key, seatPhone, s.password})}});
}

// enckey signs key + seat + called number, while the "key" parameter carries the 15-character
// timestamp rather than a digest.
DialoraRequest TDialoraService::webcall(const QString &seatPhone, const QString &called, const QDateTime &now) const
{
    return build(QStringLiteral("Webcall"), QStringLiteral("webcall0.jsp?userid=%s&called=%s&enckey=%s&key=%s"),
                 {{seatPhone}, {called}, {checkDigest({m_settings.key, seatPhone, called})}, {timeStamp(now)}});
}

// The call id goes through "%d". A numeric id such as "4711" is sent unchanged, even beyond the
// 32-bit range, and an id like "U9" is escaped and sent as text.
DialoraRequest TDialoraService::record(const QString &callId) const
{
    return build(QStringLiteral("Record"), QStringLiteral("getCallRecords.jsp?id=%d&key=%s"),
                 {{callId}, {checkDigest({m_settings.key, callId})}});
}

DialoraRequest TDialoraService::hangup(const QString &seatPhone) const
{
    return build(QStringLiteral("Hangup"), QStringLiteral("hang_up.jsp?telNo=%s&key=%s"),
                 {{seatPhone}, {checkDigest({m_settings.key, seatPhone})}});
}

// Appends the encoded name to the PlayURL template, which is empty without one. For example
// "2014/rec 01.wav" becomes "2014/rec%2001.wav" and "a#1?.wav" becomes "a%231%3F.wav".
QString TDialoraService::playbackAddress(const QString &fileName) const
{
    // The service answers a plain file name; a blank or other reserved character in it would make
    // the address invalid, so it goes in percent-encoded (folders keep their slashes).
    return actionTemplate(QStringLiteral("PlayURL"), QString()) + QString::fromLatin1(QUrl::toPercentEncoding(fileName, "/"));
}

// Clears the reply and error first, so on failure the caller sees an empty reply and only the
// current error. Only request.address is fetched; the display address is never sent.
bool TDialoraService::send(const DialoraRequest &request, DialoraReply *reply)
{
    *reply = DialoraReply();
    m_error.clear();
    m_http.setCaFile(s_caFile);
    QByteArray body;
    if (!m_http.get(request.address, &body)) {
        // The client's message may quote the address; the password stays out of sight.
        m_error = m_http.errorString();
        // The password is masked only when one is set.
        if (!m_settings.password.isEmpty())
            m_error.replace(m_settings.password, Masked);
        return false;
    }
    *reply = DialoraReply::fromBody(body);
    return true;
}

// Uses the whole trimmed reply text as the key in the given section, so reply "-1" in section
// AddUserResult gives the text stored under "-1". An empty reply or a missing ini gives an empty
// string.
QString TDialoraService::replyMessage(const QString &section, const DialoraReply &reply) const
{
    if (!m_ini || reply.isEmpty())
        return {};
    return m_ini->ReadString(section, reply.text());
}

// The parts are joined with no separator, so {"k", "8001"} and {"k8", "001"} sign the same text.
// The result is lowercase hex MD5 over the GBK bytes.
QString TDialoraService::checkDigest(const QStringList &parts)
{
    return QString::fromLatin1(QCryptographicHash::hash(gbk::encode(parts.join(QString())), QCryptographicHash::Md5).toHex());
}

// Two digits each for year, month, day, hour, minute and second, then three for milliseconds: 15
// characters in all.
QString TDialoraService::timeStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyMMddHHmmsszzz"));
}

// Copies the pattern, replacing "%s" with the escaped text and "%d" with numberText, and turning
// "%%" into "%". Any other '%' is copied as is. Arguments are used strictly in order:
// "a.jsp?id=%d&p=%s" with {"42", secret} gives "a.jsp?id=42&p=***" when masked.
QString TDialoraService::fill(const QString &pattern, const QList<Arg> &args, bool masked)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Past the end, kind is a null QChar, so a trailing '%' is copied literally.
        const QChar kind = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        if (c != QLatin1Char('%') || (kind != QLatin1Char('s') && kind != QLatin1Char('d') && kind != QLatin1Char('%'))) {
            out += c;
            continue;
        }
        ++i;
        // "%%" uses up no argument.
        if (kind == QLatin1Char('%')) {
            out += kind;
            continue;
        }
        // A template asking for more values than the action has gets empty ones.
        const Arg arg = next < args.size() ? args.at(next) : Arg{};
        ++next;
        // Masking applies only to the display copy; kind is not consulted, so a secret "%d" also
        // reads "***".
        if (masked && arg.secret)
            out += Masked;
        else if (kind == QLatin1Char('d'))
            out += numberText(arg.value);
        else
            out += escapeValue(arg.value.toString());
    }
    return out;
}

// Strips characters up to and including space, controls among them, from both ends; "-1\r\n"
// becomes "-1". Only codes up to 0x20 count, so a non-breaking space is kept.
QString TDialoraService::trimReply(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace tavro
