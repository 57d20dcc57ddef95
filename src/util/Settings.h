#pragma once
#include "util/IniFile.h"
#include <QString>

// Every key of Sys_Setup.ini and SysSetup.ini with its default, in one place.
// Keys named after a control belong to the file format.
namespace kv::settings {

enum class Ini { Sys_Setup, SysSetup, Grid };
QString fileName(Ini ini);
IniFile open(Ini ini);

struct BoolKey { Ini ini; const char *section; const char *key; bool def; };
struct IntKey { Ini ini; const char *section; const char *key; int def; };
struct TextKey { Ini ini; const char *section; const char *key; const char *def; };

bool read(const BoolKey &k);
int read(const IntKey &k);
QString read(const TextKey &k);
void write(const BoolKey &k, bool v);
void write(const IntKey &k, int v);
void write(const TextKey &k, const QString &v);

// ---- Sys_Setup.ini -------------------------------------------------------
inline constexpr BoolKey IC_ICzt{Ini::Sys_Setup, "IC", "ICzt", false};
inline constexpr IntKey IC_IClx{Ini::Sys_Setup, "IC", "IClx", 0};
inline constexpr IntKey IC_ICdk{Ini::Sys_Setup, "IC", "ICdk", 0};
inline constexpr TextKey IC_ICPWD{Ini::Sys_Setup, "IC", "ICPWD", ""};
inline constexpr IntKey IC_SecNr{Ini::Sys_Setup, "IC", "SecNr", 0};
inline constexpr IntKey IC_adr{Ini::Sys_Setup, "IC", "adr", 1};
// The PC/SC reader by name (empty: the first with a card, else the first).
inline constexpr TextKey IC_Reader{Ini::Sys_Setup, "IC", "Reader", ""};
// "simulator" picks the simulated readers ([IC_Simulator]); anything else PC/SC.
inline constexpr TextKey IC_Backend{Ini::Sys_Setup, "IC", "Backend", ""};
// Caller-ID modems: device paths separated by ";" (empty: no line), and the commands
// sent when the box is opened.
inline constexpr TextKey CallerID_Port{Ini::Sys_Setup, "CallerID", "Port", ""};
inline constexpr TextKey CallerID_Init{Ini::Sys_Setup, "CallerID", "Init", "ATZ;AT+VCID=1"};
// "simulator" picks the simulated box, whose calls are "line:number;…".
inline constexpr TextKey CallerID_Backend{Ini::Sys_Setup, "CallerID", "Backend", ""};
inline constexpr TextKey CallerID_SimulatorCalls{Ini::Sys_Setup, "CallerID_Simulator", "Calls", ""};
inline constexpr IntKey KX_COM_KX{Ini::Sys_Setup, "KX", "COM_KX", 0};
inline constexpr TextKey Print58_Printer{Ini::Sys_Setup, "Print58", "AdvComboBox1", ""};
inline constexpr BoolKey F_Everyday_Everyday{Ini::Sys_Setup, "F_Everyday", "Everyday", true};
inline constexpr TextKey SMS_Net{Ini::Sys_Setup, "SMS", "Net", ""};
// The two server lists the SMS centre's network choice offers (host:port;host:port).
inline constexpr TextKey SMS_NetList0{Ini::Sys_Setup, "SMS", "NetList0", ""};
inline constexpr TextKey SMS_NetList1{Ini::Sys_Setup, "SMS", "NetList1", ""};
// "simulator" picks the simulated gateway ([SMS_Simulator]); anything else speaks SMPP.
inline constexpr TextKey SMS_Backend{Ini::Sys_Setup, "SMS", "Backend", ""};
// SMPP addressing of the sender and of the destinations.
inline constexpr TextKey SMS_Sender{Ini::Sys_Setup, "SMS", "Sender", ""};
inline constexpr IntKey SMS_SourceTon{Ini::Sys_Setup, "SMS", "SourceTon", 0};
inline constexpr IntKey SMS_SourceNpi{Ini::Sys_Setup, "SMS", "SourceNpi", 0};
inline constexpr IntKey SMS_DestTon{Ini::Sys_Setup, "SMS", "DestTon", 0};
inline constexpr IntKey SMS_DestNpi{Ini::Sys_Setup, "SMS", "DestNpi", 1};
// Seconds between keep-alives of an idle bind, and seconds to wait for an answer.
inline constexpr IntKey SMS_EnquireLink{Ini::Sys_Setup, "SMS", "EnquireLink", 30};
inline constexpr IntKey SMS_Timeout{Ini::Sys_Setup, "SMS", "Timeout", 10};

// Receipt kinds 1..6: 1 new member, 2 top-up, 3 package purchase, 4 stored-value refund,
// 5 package refund, 6 sale.
BoolKey printAfter(int kind);     // [Print] CheckBoxN
IntKey printLayout(int kind);     // [Print] AdvComboBoxN: 0..2 template, 3 raw 58 mm text

// [Print58_N]: the raw 58 mm layout of one receipt kind.
struct Receipt58 {
    bool cashDrawer = false;          // CheckBox1
    QString title1, title2;           // AdvEdit1, AdvEdit2
    QString footer1, footer2;         // AdvEdit3, AdvEdit4
    int copies = 1;                   // AdvEdit5 (0 or empty stored as 1)
    int feedLines = 10;               // AdvEdit6 (0 or empty stored as 10)
    bool logo = false;                // CheckBox2
    QString logoFile;                 // AdvEdit11 (empty while the logo is off)
    bool qrCode = false;              // CheckBox3
    QString qrFile;                   // AdvEdit12 (empty while the QR code is off)
    bool phone = false;               // CheckBox4
};
Receipt58 readReceipt58(int kind);
void writeReceipt58(int kind, const Receipt58 &r);

// [SerialPorts] COMn: the device behind port n (1..10), by default /dev/ttyS(n-1).
QString serialPortPath(int n);

// ---- SysSetup.ini --------------------------------------------------------
inline constexpr TextKey Server_S_Name{Ini::SysSetup, "Server", "S_Name", ""};
inline constexpr TextKey Server_S_Pass{Ini::SysSetup, "Server", "S_Pass", ""};
inline constexpr BoolKey F_Bf_Auto{Ini::SysSetup, "F_Bf", "CheckBox1", false};
inline constexpr IntKey F_Bf_Hours{Ini::SysSetup, "F_Bf", "AdvEdit3", 0};
inline constexpr TextKey F_Bf_Folder{Ini::SysSetup, "F_Bf", "AdvEdit2", ""};
inline constexpr BoolKey F_Bf_Mail{Ini::SysSetup, "F_Bf", "CheckBox3", false};
inline constexpr TextKey F_Bf_MailTo{Ini::SysSetup, "F_Bf", "AdvEdit8", ""};
inline constexpr BoolKey F_Bf_OnExit{Ini::SysSetup, "F_Bf", "CheckBox2", false};
// The account of the backup mail; the password is kept enciphered.
inline constexpr TextKey Mail_Host{Ini::SysSetup, "Mail", "Host", ""};
inline constexpr IntKey Mail_Port{Ini::SysSetup, "Mail", "Port", 25};
inline constexpr TextKey Mail_User{Ini::SysSetup, "Mail", "User", ""};
inline constexpr TextKey Mail_Pass{Ini::SysSetup, "Mail", "Pass", ""};
inline constexpr TextKey Mail_CaFile{Ini::SysSetup, "Mail", "CaFile", ""};
inline constexpr TextKey Tel_Tel{Ini::SysSetup, "Tel", "Tel", ""};
inline constexpr BoolKey F_Set_ProvideAdd_Continue{Ini::SysSetup, "F_Set_ProvideAdd", "CheckBox3", true};
// Upload settings shared with Fernhop.
inline constexpr BoolKey Android_Run{Ini::SysSetup, "Android", "Run", false};
inline constexpr TextKey Android_ServerIP{Ini::SysSetup, "Android", "ServerIP", ""};
inline constexpr TextKey Android_Port{Ini::SysSetup, "Android", "Port", ""};
inline constexpr TextKey Android_Time{Ini::SysSetup, "Android", "Time", "60"};
inline constexpr BoolKey Android_spxx{Ini::SysSetup, "Android", "spxx", false};
inline constexpr BoolKey Android_kcxx{Ini::SysSetup, "Android", "kcxx", false};
inline constexpr BoolKey Android_rk{Ini::SysSetup, "Android", "rk", false};
inline constexpr BoolKey Android_ck{Ini::SysSetup, "Android", "ck", false};
inline constexpr BoolKey Android_hyjf{Ini::SysSetup, "Android", "hyjf", false};
inline constexpr BoolKey Android_bsby{Ini::SysSetup, "Android", "bsby", false};
// The upload server's own login; the password is kept enciphered.
inline constexpr TextKey Android_User{Ini::SysSetup, "Android", "User", ""};
inline constexpr TextKey Android_Pass{Ini::SysSetup, "Android", "Pass", ""};
// The two vendor pages of the upload program; empty opens nothing.
// The remote relay server's login and the kind of database behind it.
inline constexpr TextKey Remote_User{Ini::SysSetup, "Remote", "User", ""};
inline constexpr TextKey Remote_Pass{Ini::SysSetup, "Remote", "Pass", ""};
inline constexpr TextKey Remote_DatabaseKind{Ini::SysSetup, "Remote", "DatabaseKind", ""};
inline constexpr TextKey Android_ClientUrl{Ini::SysSetup, "Android", "ClientUrl", ""};
inline constexpr TextKey Android_QrUrl{Ini::SysSetup, "Android", "QrUrl", ""};
// Keys of the string cipher: the values the stored texts were enciphered with.
inline constexpr TextKey Cipher_Key{Ini::SysSetup, "Cipher", "Key", "qumbit"};
inline constexpr TextKey Cipher_FallbackKey{Ini::SysSetup, "Cipher", "FallbackKey", "rondax"};
// The vendor page of the top bar; empty opens nothing.
inline constexpr TextKey Vendor_Url{Ini::SysSetup, "Vendor", "Url", ""};

// The key every caller of the string cipher passes.
QString cipherKey();

} // namespace kv::settings
