/*
 * Maps each Ini to its file in the config directory and reads or writes typed key structs through
 * a new IniFile on every call, so nothing is kept between calls. Keys built at run time get their
 * key text from intern, which keeps that text alive. The Receipt58 helpers read and write one
 * [Print58_N] section field by field, and normalise some values on the way out.
 */
#include "util/Settings.h"
#include "util/AppPaths.h"
#include <QHash>
#include <QMutex>

namespace kv::settings {

QString fileName(Ini ini)
{
    switch (ini) {
    case Ini::Sys_Setup: return QStringLiteral("Sys_Setup.ini");
    case Ini::SysSetup: return QStringLiteral("SysSetup.ini");
    case Ini::Grid: return QStringLiteral("Grid.ini");
    }
    // Reached only for a value outside the enum: the file name is then empty.
    return {};
}

IniFile open(Ini ini)
{
    return IniFile(paths::configFile(fileName(ini)));
}

bool read(const BoolKey &k) { return open(k.ini).readBool(k.section, k.key, k.def); }
int read(const IntKey &k) { return open(k.ini).readInteger(k.section, k.key, k.def); }
// A TextKey default is a C string, taken as UTF-8.
QString read(const TextKey &k) { return open(k.ini).readString(k.section, k.key, QString::fromUtf8(k.def)); }
void write(const BoolKey &k, bool v) { open(k.ini).writeBool(k.section, k.key, v); }
void write(const IntKey &k, int v) { open(k.ini).writeInteger(k.section, k.key, v); }
void write(const TextKey &k, const QString &v) { open(k.ini).writeString(k.section, k.key, v); }

namespace {
// Keys built at run time keep their text alive for the key struct.
const char *intern(const QString &s)
{
    // Each distinct text is stored once and never removed, so the pointer handed out stays usable
    // for as long as a key struct holds it. The mutex lets keys be built from any thread.
    static QHash<QString, QByteArray> pool;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    auto it = pool.find(s);
    if (it == pool.end())
        it = pool.insert(s, s.toUtf8());
    return it->constData();
}
} // namespace

BoolKey printAfter(int kind)
{
    // Kind 3 gives [Print] CheckBox3 with the default false.
    return {Ini::Sys_Setup, "Print", intern(QStringLiteral("CheckBox%1").arg(kind)), false};
}

IntKey printLayout(int kind)
{
    // Kind 2 gives [Print] AdvComboBox2 with the default 0.
    return {Ini::Sys_Setup, "Print", intern(QStringLiteral("AdvComboBox%1").arg(kind)), 0};
}

Receipt58 readReceipt58(int kind)
{
    const IniFile f = open(Ini::Sys_Setup);
    const QString s = QStringLiteral("Print58_%1").arg(kind);
    Receipt58 r;
    r.cashDrawer = f.readBool(s, "CheckBox1", false);
    r.title1 = f.readString(s, "AdvEdit1");
    r.title2 = f.readString(s, "AdvEdit2");
    r.footer1 = f.readString(s, "AdvEdit3");
    r.footer2 = f.readString(s, "AdvEdit4");
    // When these keys are missing, the defaults 1 and 10 apply.
    r.copies = f.readInteger(s, "AdvEdit5", 1);
    r.feedLines = f.readInteger(s, "AdvEdit6", 10);
    r.logo = f.readBool(s, "CheckBox2", false);
    r.logoFile = f.readString(s, "AdvEdit11");
    r.qrCode = f.readBool(s, "CheckBox3", false);
    r.qrFile = f.readString(s, "AdvEdit12");
    r.phone = f.readBool(s, "CheckBox4", false);
    return r;
}

void writeReceipt58(int kind, const Receipt58 &r)
{
    IniFile f = open(Ini::Sys_Setup);
    const QString s = QStringLiteral("Print58_%1").arg(kind);
    f.writeBool(s, "CheckBox1", r.cashDrawer);
    f.writeString(s, "AdvEdit1", r.title1);
    f.writeString(s, "AdvEdit2", r.title2);
    f.writeString(s, "AdvEdit3", r.footer1);
    f.writeString(s, "AdvEdit4", r.footer2);
    // Zero or negative counts are stored as 1 and 10. A logo or QR file is stored empty while that
    // option is off, so reading it back yields an empty name.
    f.writeInteger(s, "AdvEdit5", r.copies > 0 ? r.copies : 1);
    f.writeInteger(s, "AdvEdit6", r.feedLines > 0 ? r.feedLines : 10);
    f.writeBool(s, "CheckBox2", r.logo);
    f.writeString(s, "AdvEdit11", r.logo ? r.logoFile : QString());
    f.writeBool(s, "CheckBox3", r.qrCode);
    f.writeString(s, "AdvEdit12", r.qrCode ? r.qrFile : QString());
    f.writeBool(s, "CheckBox4", r.phone);
}

QString serialPortPath(int n)
{
    const IniFile f = open(Ini::Sys_Setup);
    // The fallback uses n-1: COM1 falls back to /dev/ttyS0.
    return f.readString(QStringLiteral("SerialPorts"), QStringLiteral("COM%1").arg(n),
                        QStringLiteral("/dev/ttyS%1").arg(n - 1));
}

QString cipherKey()
{
    // Read from SysSetup.ini, so the key's default applies when no value is stored there.
    return read(Cipher_Key);
}

} // namespace kv::settings
