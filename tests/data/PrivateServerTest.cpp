#include "data/PrivateServer.h"
#include "server/DeskPassword.h"
#include "server/PgTools.h"
#include "util/AppPaths.h"
#include "QtPrint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <net/if.h>

using namespace kv;
using namespace kv::data;

// Which lines of the server's log mean that this start failed: the server's own FATAL
// or PANIC and the launcher's complaints, never a client the starting server turned away.
TEST(PrivateServer, LogReportsAFailedStartOnlyForTheServerItself)
{
    const QString start = "2026-01-02 10:00:00.000 UTC [100] LOG:  starting PostgreSQL 15.10 on x86_64\n";
    struct Case { const char *name; QString log; QString failure; };
    const Case cases[] = {
        {"nothing yet", "", ""},
        {"starting", start + "2026-01-02 10:00:00.100 UTC [100] LOG:  listening on Unix socket \"/x/.s.PGSQL.5\"\n", ""},
        {"a client turned away while it starts",
         start + "2026-01-02 10:00:01.000 UTC [104] FATAL:  the database system is starting up\n", ""},
        {"a refused password", start + "2026-01-02 10:00:01.000 UTC [105] FATAL:  password authentication failed for user \"sa\"\n", ""},
        {"the server's own fatal error",
         start + "2026-01-02 10:00:01.000 UTC [100] FATAL:  could not load pg_hba.conf\n", "could not load pg_hba.conf"},
        {"a fatal error before it started",
         "2026-01-02 10:00:00.000 UTC [100] FATAL:  lock file \"postmaster.pid\" already exists\n",
         "lock file \"postmaster.pid\" already exists"},
        {"its port taken",
         start + "2026-01-02 10:00:00.010 UTC [100] LOG:  could not bind IPv4 address \"127.0.0.1\": Address already in use\n"
                 "2026-01-02 10:00:00.011 UTC [100] FATAL:  could not create any TCP/IP sockets\n",
         "could not bind IPv4 address \"127.0.0.1\": Address already in use"},
        {"a panic", start + "2026-01-02 10:00:00.500 UTC [100] PANIC:  could not locate a valid checkpoint record\n",
         "could not locate a valid checkpoint record"},
        {"the launcher's complaint", "VeskSQLServer: no TcpPort in /p/MSDE/VeskSQLServer.ini\n",
         "no TcpPort in /p/MSDE/VeskSQLServer.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(startFailureIn(c.log), c.failure) << c.name;
}

// A failed install names what is missing, in the operator's language.
TEST(PrivateServer, InstallFailureNamesWhatIsMissing)
{
    paths::setProgramDir("/shop");
    namespace ie = pg::install_exit;
    struct Case { int code; QString output; QString text; };
    const Case cases[] = {
        {ie::NoServerPrograms, "VeskSQLServer: the database server's program is missing: /usr/lib/x/initdb",
         QStringLiteral("安装数据服务失败：本机没有安装数据库服务器程序。请先安装 PostgreSQL 15 服务器程序"
                       "（软件包 postgresql-15：以管理员身份运行 apt-get install postgresql-15，"
                       "或运行本程序源代码中的 scripts/setup.sh），然后重新启动本程序。")},
        {ie::NoSpace, "VeskSQLServer: not enough free disk space in /shop/MSDE",
         QStringLiteral("安装数据服务失败：磁盘空间不足，数据服务至少需要 64 MB 可用空间。")},
        {ie::NotWritable, "VeskSQLServer: cannot write /shop/MSDE/VeskSQLServer.ini",
         QStringLiteral("安装数据服务失败：不能写入“/shop/MSDE/VeskSQLServer.ini”。")},
        {ie::NotWritable, "", QStringLiteral("安装数据服务失败：不能写入“/shop/MSDE”。")},
        {-1, "", QStringLiteral("安装数据服务失败：数据服务程序不能运行。")},
        {ie::Failed, "VeskSQLServer: initdb failed (1): …", QStringLiteral("安装数据服务失败。")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(installFailureText(c.code, c.output), c.text) << c.code;
    paths::setProgramDir(QString());
}

// The port a cluster records, read back when the port file is lost.
TEST(PrivateServer, ClusterPortIsReadFromItsOwnConfiguration)
{
    struct Case { const char *name; QByteArray conf; QByteArray autoConf; QByteArray pidFile; int port; };
    const Case cases[] = {
        {"nothing", "", "", "", 0},
        {"commented out", "#port = 5432\t# (change requires restart)\n", "", "", 0},
        {"postgresql.conf", "#port = 5432\nport = 41001\t\t# ours\n", "", "", 41001},
        {"quoted in auto.conf over postgresql.conf", "port = 41001\n", "# Do not edit\nport = '41002'\n", "", 41002},
        {"without equals sign", "port 41003\n", "", "", 41003},
        {"a setting that only starts with port", "port_range = 7\n", "", "", 0},
        {"the last one wins", "port = 41004\nport = 41005\n", "", "", 41005},
        {"out of range", "port = 70000\n", "", "", 0},
        {"a running server's pid file", "", "", "4711\n/x/Data\n1700000000\n41006\n/x/Socket\n", 41006},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString data = dir.filePath("Data");
        QDir().mkpath(data);
        auto put = [&](const char *name, const QByteArray &text) {
            if (text.isEmpty())
                return;
            QFile f(data + '/' + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        put("postgresql.conf", c.conf);
        put("postgresql.auto.conf", c.autoConf);
        put("postmaster.pid", c.pidFile);
        EXPECT_EQ(pg::clusterPort(data), c.port) << c.name;
    }
}

// What the install writes is what is read back, and it replaces an older port.
TEST(PrivateServer, WrittenClusterPortIsReadBack)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("Data");
    QDir().mkpath(data);
    {
        QFile f(data + "/postgresql.auto.conf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Do not edit this file manually!\nport = '41010'\nwork_mem = '8MB'\n");
    }
    ASSERT_TRUE(pg::writeClusterPort(data, 41011));
    EXPECT_EQ(pg::clusterPort(data), 41011);
    QFile f(data + "/postgresql.auto.conf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("work_mem = '8MB'"));
    EXPECT_FALSE(text.contains("41010"));
    EXPECT_EQ(QFile(data + "/postgresql.auto.conf").permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

namespace {
pg::InterfaceAddress address(const char *name, unsigned flags, const char *addr, int prefix)
{
    pg::InterfaceAddress a;
    a.name = QString::fromLatin1(name);
    a.flags = flags;
    const bool v6 = QByteArray(addr).contains(':');
    a.address.resize(v6 ? 16 : 4);
    EXPECT_EQ(::inet_pton(v6 ? AF_INET6 : AF_INET, addr, a.address.data()), 1) << addr;
    a.netmask = QByteArray(a.address.size(), '\0');
    for (int bit = 0; bit < prefix; ++bit)
        a.netmask[bit / 8] = char(uchar(a.netmask[bit / 8]) | uchar(0x80 >> (bit % 8)));
    return a;
}
} // namespace

namespace {
// A stand-in for the system's /sys/class/net: each link with what tells its kind.
class SysNet {
public:
    SysNet() { QDir().mkpath(root()); }
    QString root() const { return m_dir.path() + "/net"; }
    // A network card: its device link.
    void card(const QString &name)
    {
        link(name);
        const QString device = m_dir.path() + "/devices/pci0000:00/" + name;
        QDir().mkpath(device);
        ::symlink(QFile::encodeName(device), QFile::encodeName(root() + '/' + name + "/device"));
    }
    void veth(const QString &name) { link(name); }
    void dummy(const QString &name) { link(name); }
    void tun(const QString &name) { link(name); touch(name + "/tun_flags", "0x1002\n"); }
    void wireguard(const QString &name) { link(name, "DEVTYPE=wireguard\n"); }
    void vlan(const QString &name, const QString &over) { link(name, "DEVTYPE=vlan\n"); lower(name, over); }
    void bridge(const QString &name, const QStringList &ports)
    {
        link(name, "DEVTYPE=bridge\n");
        QDir().mkpath(root() + '/' + name + "/brif");
        for (const QString &p : ports) {
            lower(name, p);
            touch(name + "/brif/" + p, "");
        }
    }

private:
    void link(const QString &name, const QByteArray &devtype = {})
    {
        QDir().mkpath(root() + '/' + name);
        touch(name + "/uevent", devtype + "INTERFACE=" + name.toLatin1() + "\nIFINDEX=7\n");
    }
    void lower(const QString &name, const QString &below)
    {
        ::symlink(QFile::encodeName("../" + below), QFile::encodeName(root() + '/' + name + "/lower_" + below));
    }
    void touch(const QString &path, const QByteArray &text)
    {
        QFile f(root() + '/' + path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QTemporaryDir m_dir;
};
} // namespace

// Other desks are let in from the shop's own networks only: not from loopback, link-local
// addresses, VPN tunnels, container or virtual machine bridges, nor interfaces down.
TEST(PrivateServer, SharedSubnetsAreTheShopNetworksOnly)
{
    SysNet sys;
    for (const char *card : {"eth0", "eth1", "eth2", "wlan0"})
        sys.card(card);
    sys.veth("vethb1");
    sys.bridge("docker0", {"vethb1"});
    sys.bridge("br-4f2a", {});
    sys.tun("vnet0");
    sys.bridge("virbr0", {"vnet0"});
    sys.tun("tun0");
    sys.wireguard("wg0");
    const unsigned up = IFF_UP | IFF_RUNNING;
    const QList<pg::InterfaceAddress> machine{
        address("lo", up | IFF_LOOPBACK, "127.0.0.1", 8),
        address("lo", up | IFF_LOOPBACK, "::1", 128),
        address("eth0", up, "192.168.1.20", 24),
        address("eth0", up, "fe80::1c2:3ff:fe04:506", 64),
        address("eth0", up, "2001:db8:5::20", 64),
        address("eth1", up, "169.254.7.1", 16),
        address("eth2", IFF_UP, "192.168.9.4", 24), // no carrier
        address("docker0", up, "172.17.0.1", 16),
        address("br-4f2a", up, "172.18.0.1", 16),
        address("virbr0", up, "192.168.122.1", 24),
        address("tun0", up | IFF_POINTOPOINT, "10.8.0.6", 24),
        address("wg0", up, "10.9.0.2", 24),
        address("wlan0", up, "192.168.1.31", 24), // the same network again
    };
    EXPECT_EQ(pg::sharedSubnetsOf(machine, sys.root()), (QStringList{"192.168.1.0/24", "2001:db8:5::/64"}));
}

// A link is told by its kind, never by its name: a veth, tap, wireguard or dummy link named
// like a card is left out, and a bridge or VLAN over a card is kept whatever its name.
TEST(PrivateServer, SharedSubnetsFollowTheLinksKindNotTheirNames)
{
    SysNet sys;
    sys.card("enp3s0");
    sys.card("eth1");
    sys.veth("lan0");
    sys.tun("office");
    sys.wireguard("shopnet");
    sys.dummy("eth9");
    sys.veth("veth7");
    sys.bridge("br-lan", {"enp3s0", "veth7"});
    sys.bridge("br0", {"veth7"});
    sys.vlan("eth1.20", "eth1");
    sys.vlan("lan0.5", "lan0");
    const unsigned up = IFF_UP | IFF_RUNNING;
    struct Case { const char *link; const char *address; bool offered; };
    const Case cases[] = {{"br-lan", "192.168.10.1", true},  {"eth1.20", "192.168.20.1", true},
                          {"lan0", "10.20.0.1", false},      {"office", "10.30.0.1", false},
                          {"shopnet", "10.40.0.1", false},   {"eth9", "10.50.0.1", false},
                          {"br0", "10.60.0.1", false},       {"lan0.5", "10.70.0.1", false},
                          {"gone0", "10.80.0.1", false}};
    for (const Case &c : cases) {
        const QStringList nets = pg::sharedSubnetsOf({address(c.link, up, c.address, 24)}, sys.root());
        EXPECT_EQ(!nets.isEmpty(), c.offered) << c.link;
    }
}

TEST(PrivateServer, TypedSubnetsAreCheckedAndWrittenAsTheirNetwork)
{
    struct Case { const char *typed; const char *network; };
    const Case cases[] = {{"192.168.1.0/24", "192.168.1.0/24"}, {" 192.168.1.77/24 ", "192.168.1.0/24"},
                          {"10.0.0.0/8", "10.0.0.0/8"},          {"127.0.0.1/32", "127.0.0.1/32"},
                          {"2001:db8::1/64", "2001:db8::/64"},   {"192.168.1.0", ""},
                          {"192.168.1.0/33", ""},                {"192.168.1.0/-1", ""},
                          {"192.168.1.0/+24", ""},               {"0.0.0.0/0", ""},
                          {"10.0.0.0/7", ""},                    {"::/0", ""},
                          {"192.168.1/24", ""},                  {"shop/24", ""},
                          {"/24", ""},                           {"192.168.1.0/24x", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(pg::normalSubnet(QString::fromLatin1(c.typed)), QString::fromLatin1(c.network)) << c.typed;
}

TEST(PrivateServer, EasyDeskPasswordsAreRefusedAndTheOfferedOneIsNot)
{
    struct Case { const char *password; bool refused; };
    const Case cases[] = {{"12345678", true},     {"1234567890", true},   {"0987654321", true},
                          {"abcdefghij", true},   {"ABCDEFGHIJ", true},   {"jihgfedcba", true},
                          {"aaaaaaaaaaaa", true}, {"Shop-2026", true},    {"vesksqlserver", true},
                          {"Drassel_Car_Beauty", true}, {"Shop-shared-2026", false}, {"k7Rm2qXp9sLt", false}};
    for (const Case &c : cases)
        EXPECT_EQ(!pg::weakPasswordReason(QString::fromLatin1(c.password)).isEmpty(), c.refused) << c.password;
    for (int i = 0; i < 20; ++i) {
        const QString offer = pg::randomPassword();
        EXPECT_GE(offer.size(), 10);
        EXPECT_TRUE(pg::weakPasswordReason(offer).isEmpty()) << offer.toStdString();
    }
}

// The desk password is judged by the guesses it would take: keyboard rows, repeated runs,
// words with digits fall under what a stranger tries through the front in ten years over
// every connection it takes; the random offer is always taken.
TEST(PrivateServer, DeskPasswordsTooEasyToGuessThroughTheFrontAreRefused)
{
    EXPECT_DOUBLE_EQ(pg::deskPasswordGuessBound(),
                     pg::GuessesPerSecondPerConnection * 1000 * pg::GuessingYears * 365.25 * 24 * 3600);
    struct Case { const char *password; bool refused; };
    const Case cases[] = {{"1234512345", true},     {"qwertyuiop", true},       {"qwertyuiop123", true},
                          {"1qaz2wsx3edc", true},   {"zaq12wsxcde3", true},     {"password123", true},
                          {"Password2026", true},   {"LiMing19850612", true},   {"huangjinhua2024", true},
                          {"Wrong-guess-2026", true}, {"Kelvorin-2026", true},  {"abcabcabcabc", true},
                          {"Shop-shared-2026", false}, {"k7Rm2qXp9sLt", false}, {"correcthorsebatterystaple", false},
                          {"7hGq2KzP4mWx9sRt", false}, {"Qm8#vL2!pR6z", false}};
    for (const Case &c : cases) {
        const QString why = pg::deskPasswordRefusal(QString::fromLatin1(c.password));
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.password << ": " << why.toStdString() << " ("
                                             << pg::estimatedGuesses(QString::fromLatin1(c.password)) << " guesses)";
    }
    for (int i = 0; i < 20; ++i) {
        const QString offer = pg::deskPasswordOffer();
        EXPECT_TRUE(pg::deskPasswordRefusal(offer).isEmpty()) << offer.toStdString();
    }
}
