#include "admin/TEmail.h"
#include "admin/Zipx.h"
#include "util/LazyLibrary.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <cstdlib>
#include <curl/curl.h>

// libcurl is opened with the first mail.
#define CURLFN(fn) KV_LAZY(KV_SONAME_CURL, fn)

namespace kv::admin {

namespace {
// A header value in RFC 2047 form, so that Chinese subjects arrive intact.
QByteArray encodedWord(const QString &text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QStringList recipients(const QString &toAddress)
{
    QStringList out;
    for (const QString &part : toAddress.split(u';', Qt::SkipEmptyParts)) {
        const QString a = part.trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

// "Date:" as the mail format writes it: English names whatever the desk's language.
QByteArray dateHeader(const QDateTime &now)
{
    const int offset = now.offsetFromUtc() / 60;
    const QByteArray zone = QByteArray(offset < 0 ? "-" : "+")
                            + QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0')
                            + QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0');
    return "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + ' ' + zone;
}

// A Message-ID unique to this mail, on the sender's domain (the host when it has none).
QByteArray messageIdHeader(const QString &user, const QString &host)
{
    const int at = user.lastIndexOf(u'@');
    QString domain = at >= 0 ? user.mid(at + 1) : host;
    domain.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")));
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    return "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '.'
           + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '@' + domain.toLatin1() + '>';
}

// The first refusal of the mail, as the library's trace shows it: the command refused and
// the server's reply (the QUIT that follows must not hide it). Only a command's first
// word is kept: the login's lines carry the password.
struct Dialogue {
    QByteArray verb;    // the command last sent: MAIL, RCPT, DATA, AUTH…
    QByteArray refused; // the command of the first reply of 4xx or 5xx
    QByteArray reply;   // that reply's line
};

int traced(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *d = static_cast<Dialogue *>(user);
    const QByteArray text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        d->verb = text.trimmed().split(' ').value(0).toUpper();
    } else if (type == CURLINFO_HEADER_IN && d->reply.isEmpty()) {
        for (const QByteArray &raw : text.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('4') || line.startsWith('5')) {
                d->refused = d->verb;
                d->reply = line;
                break;
            }
        }
    }
    return 0;
}

// Our sentence for a failure of the library; connected: the server had answered.
QString failureText(CURLcode rc, bool connected)
{
    if (rc == CURLE_OPERATION_TIMEDOUT && connected)
        return TEmail::timedOutText();
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        return TEmail::loginRefusedText();
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return TEmail::untrustedText();
    case CURLE_USE_SSL_FAILED:
        return TEmail::noStartTlsText();
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return TEmail::unreachableText();
    default:
        return TEmail::otherFailureText();
    }
}

} // namespace

QString TEmail::refusalText(const QByteArray &verb, const QByteArray &reply)
{
    static const QRegularExpression shape(QStringLiteral("^([245])(\\d\\d)(?:[ -]+([245])\\.(\\d{1,3})\\.(\\d{1,3}))?"));
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(reply));
    if (!m.hasMatch() || m.captured(1) == u'2')
        return {};
    const int code = (m.captured(1) + m.captured(2)).toInt();
    const bool enhanced = m.hasCaptured(3);
    const int subject = enhanced ? m.captured(4).toInt() : -1;
    const int detail = enhanced ? m.captured(5).toInt() : -1;
    if (code == 535 || (subject == 7 && detail == 8))
        return loginRefusedText();
    if ((subject == 3 && detail == 4) || (!enhanced && code == 552))
        return tooLargeText();
    if (subject == 1 || (!enhanced && (code == 550 || code == 551 || code == 553)))
        return verb == "MAIL" ? senderRefusedText() : verb == "RCPT" ? mailboxRefusedText() : refusedText();
    if (subject == 7)
        return policyRefusedText();
    return refusedText();
}

namespace {

// Nothing in an address may end a command line.
bool cleanAddress(const QString &a)
{
    return !a.contains(u'\r') && !a.contains(u'\n') && !a.contains(u'<') && !a.contains(u'>');
}
} // namespace

TEmail::TEmail(const QString &host, int port, const QString &user, const QString &password, const QString &toAddress,
               const QString &fileName, QObject *parent)
    : QThread(parent), m_host(host.trimmed()), m_port(port), m_user(user.trimmed()), m_password(password),
      m_toAddress(toAddress), m_fileName(fileName)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TEmail::run()
{
    static const bool init =
        lazy::open(KV_SONAME_CURL) && CURLFN(curl_global_init)(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    QString reason, detail;
    if (!init)
        reason = QStringLiteral("无法初始化邮件组件");
    else if (m_host.isEmpty() || m_user.isEmpty())
        reason = QStringLiteral("未设置邮件服务器或账号");
    else if (recipients(m_toAddress).isEmpty())
        reason = QStringLiteral("未设置接收邮箱地址");
    else if (!QFileInfo(m_fileName).isFile())
        reason = QStringLiteral("备份文件不存在：") + m_fileName;
    if (reason.isEmpty()) {
        const QString packed = ZipxPack(m_fileName);
        Outcome out = send(packed, m_password);
        if (out.code == CURLE_LOGIN_DENIED && !m_plainReading.isNull() && m_plainReading != m_password) {
            out = send(packed, m_plainReading);
            if (out.code == CURLE_OK)
                emit plainPasswordWorked(m_plainReading);
        }
        reason = out.reason;
        detail = out.detail;
        // Only the packed copy goes; the backup itself always stays.
        if (packed != m_fileName)
            QFile::remove(packed);
    }
    emit reported(reason.isEmpty(), reason, detail);
}

TEmail::Outcome TEmail::send(const QString &attachment, const QString &password) const
{
    const QStringList to = recipients(m_toAddress);
    if (!cleanAddress(m_user))
        return {-1, QStringLiteral("邮箱账号无效"), {}};
    for (const QString &a : to)
        if (!cleanAddress(a))
            return {-1, QStringLiteral("接收邮箱地址无效：") + a, {}};

    CURL *curl = CURLFN(curl_easy_init)();
    if (!curl)
        return {-1, QStringLiteral("无法初始化邮件组件"), {}};
    char errors[CURL_ERROR_SIZE] = {0};
    const bool implicitTls = m_port == 465;
    const QByteArray url = (implicitTls ? QStringLiteral("smtps://%1:%2") : QStringLiteral("smtp://%1:%2"))
                               .arg(m_host)
                               .arg(m_port > 0 ? m_port : 25)
                               .toUtf8();
    const QByteArray user = m_user.toUtf8();
    const QByteArray pass = password.toUtf8();
    const QByteArray from = "<" + user + ">";
    const QByteArray ca = QFile::encodeName(m_caFile);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_ERRORBUFFER, errors);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_URL, url.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    CURLFN(curl_easy_setopt)(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    CURLFN(curl_easy_setopt)(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.isEmpty())
        CURLFN(curl_easy_setopt)(curl, CURLOPT_CAINFO, ca.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_USERNAME, user.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_PASSWORD, pass.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    CURLFN(curl_easy_setopt)(curl, CURLOPT_MAIL_FROM, from.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeout));
    // A server that goes quiet mid-mail (never answering DATA, say) must not hold the
    // thread for minutes: one bound for all of it, and a floor on the speed.
    CURLFN(curl_easy_setopt)(curl, CURLOPT_TIMEOUT, long(m_wholeTimeout));
    CURLFN(curl_easy_setopt)(curl, CURLOPT_LOW_SPEED_LIMIT, 10L);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_LOW_SPEED_TIME, long(m_stallTimeout));
    // The floor on the speed is an average that takes three times as long to fall when
    // the server goes quiet while the program waits for its reply (after the message,
    // say): that wait has the same bound of its own.
    CURLFN(curl_easy_setopt)(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_stallTimeout));
    Dialogue dialogue;
    CURLFN(curl_easy_setopt)(curl, CURLOPT_DEBUGFUNCTION, traced);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_DEBUGDATA, &dialogue);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_VERBOSE, 1L);
    CURLFN(curl_easy_setopt)(curl, CURLOPT_NOSIGNAL, 1L);

    curl_slist *rcpt = nullptr;
    QByteArray toHeader = "To: ";
    for (int i = 0; i < to.size(); ++i) {
        const QByteArray a = "<" + to[i].toUtf8() + ">";
        rcpt = CURLFN(curl_slist_append)(rcpt, a.constData());
        toHeader += (i ? ", " : "") + a;
    }
    CURLFN(curl_easy_setopt)(curl, CURLOPT_MAIL_RCPT, rcpt);

    curl_slist *headers = nullptr;
    const QByteArray fromHeader = "From: " + from;
    const QByteArray subjectHeader = "Subject: " + encodedWord(subject());
    const QByteArray date = dateHeader(QDateTime::currentDateTime());
    const QByteArray messageId = messageIdHeader(m_user, m_host);
    headers = CURLFN(curl_slist_append)(headers, date.constData());
    headers = CURLFN(curl_slist_append)(headers, fromHeader.constData());
    headers = CURLFN(curl_slist_append)(headers, toHeader.constData());
    headers = CURLFN(curl_slist_append)(headers, messageId.constData());
    headers = CURLFN(curl_slist_append)(headers, subjectHeader.constData());
    CURLFN(curl_easy_setopt)(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime *mime = CURLFN(curl_mime_init)(curl);
    curl_mimepart *text = CURLFN(curl_mime_addpart)(mime);
    const QByteArray bodyText = body().toUtf8();
    CURLFN(curl_mime_data)(text, bodyText.constData(), size_t(bodyText.size()));
    CURLFN(curl_mime_type)(text, "text/plain; charset=UTF-8");
    CURLFN(curl_mime_encoder)(text, "base64");
    curl_mimepart *file = CURLFN(curl_mime_addpart)(mime);
    const QByteArray path = QFile::encodeName(attachment);
    const QByteArray name = QFileInfo(attachment).fileName().toUtf8();
    CURLFN(curl_mime_filedata)(file, path.constData());
    CURLFN(curl_mime_filename)(file, name.constData());
    CURLFN(curl_mime_type)(file, "application/octet-stream");
    CURLFN(curl_mime_encoder)(file, "base64");
    CURLFN(curl_easy_setopt)(curl, CURLOPT_MIMEPOST, mime);

    const CURLcode rc = CURLFN(curl_easy_perform)(curl);
    Outcome out;
    out.code = rc;
    if (rc != CURLE_OK) {
        long response = 0;
        CURLFN(curl_easy_getinfo)(curl, CURLINFO_RESPONSE_CODE, &response);
        out.reason = failureText(rc, response != 0);
        out.detail = QString::fromUtf8(errors[0] ? errors : CURLFN(curl_easy_strerror)(rc));
        // Once the server has answered, a refusal of the sender, a recipient or the
        // message is told as what it is, with the server's own words behind the details.
        const QByteArray &verb = dialogue.refused;
        const bool mailStage = verb == "MAIL" || verb == "RCPT" || verb == "DATA";
        const QString refused = mailStage ? refusalText(verb, dialogue.reply) : QString();
        if (!refused.isEmpty()) {
            out.reason = refused;
            out.detail = QString::fromUtf8(dialogue.reply) + u'\n' + out.detail;
        }
    }
    CURLFN(curl_mime_free)(mime);
    CURLFN(curl_slist_free_all)(headers);
    CURLFN(curl_slist_free_all)(rcpt);
    CURLFN(curl_easy_cleanup)(curl);
    return out;
}

} // namespace kv::admin
