#pragma once
#include <QString>

namespace kv::data {

// The operator's session: who is logged in, at which branch, since when, and what the
// operator may do. Filled by the login; valid until the process ends.
struct Session {
    QString CurrentUser;
    QString CurrentChainID;   // always empty: the branch columns are written as ''
    QString CurrentChainName;
    QString LoginTime; // "yyyy-mm-dd hh:mm:ss"

    // One rights string per module: one character per guarded function, '1' allows.
    QString ConsumeRights; // Users.M_Consume
    QString MemberRights;  // Users.Member
    QString ReportRights;  // Users.Report
    QString StockRights;   // Users.Stock
    QString BasicRights;   // Users.Basic_Settings
    QString SystemRights;  // Users.System
};

Session &session();

// The SMS account and automatic-message switches, loaded from SMS_SYS at every login
// and kept in step by the SMS centre.
struct SmsSession {
    QString SmsUser;
    QString SmsPassword; // deciphered
    // SMS_Pass as it stands when it may also be an older plain password (null when not):
    // the sign-in tries it once after the gateway refused SmsPassword.
    QString SmsPasswordPlain;
    QString SmsServer;   // Sys_Setup.ini [SMS] Net
    int SmsNetwork = 0;
    bool SmsOnBirthday = false;
    bool SmsOnConsume = false;
    bool SmsOnPayment = false;
    bool SmsOnRedeem = false;
    QString SmsBirthdayText;
    QString SmsPaymentText;
    QString SmsConsumeText;
    QString SmsRedeemText;
    bool SmsConfirm = false; // Sys_Parameter.SMS_Tx, set at start-up
    bool AutoSignIn = false; // SMS_SYS.Auto_dl
};

SmsSession &smsSession();

// Every right, whatever the Users row holds: the rights of "admin".
inline constexpr int AdminRightsLength = 58;
QString AdminAllRights();
inline const QString AdminName = QStringLiteral("admin");

// Pure test of one 1-based position: only a '1' there allows; any other character and a
// position past the end of the string deny, as the rights editor shows them unticked.
// Buttons call widgets::CheckRight, which shows the notice.
bool RightAllowed(const QString &rights, int position);

// Positions of the six rights strings (1-based), in the order of the rights tree.
namespace rights {

enum Consume {
    ConsumeAddMember = 1, ConsumeModifyMember, ConsumeAddSale, ConsumeEditBillPoints, ConsumeServicePrice,
    ConsumeProductPrice, ConsumeOnAccount, ConsumeDiscount, ConsumeVoidBill, ConsumePackagePurchase,
    ConsumePackageRefund, ConsumeRepayment, ConsumeTopUp, ConsumeCardRefund, ConsumeAddPoints,
    ConsumeDeductPoints, ConsumeReminders
};
enum Member {
    MemberAdd = 1, MemberModify, MemberDelete, MemberPrint, MemberExport, MemberImport, MemberChangeCard,
    MemberPayments, MemberProspective, MemberReminders, MemberReportLoss
};
enum Report {
    ReportConsumption = 1, ReportPayments, ReportAnalysis, ReportStaffCommission, ReportShiftHistory, ReportOverall
};
enum Stock {
    StockSuppliers = 1, StockOpening, StockPurchase, StockPurchaseReturn, StockTransfer, StockQuery,
    StockMovementQuery, StockShowCost, StockPurchaseStatistics, StockChangeCost
};
enum Basic {
    BasicServices = 1, BasicProducts, BasicPackages, BasicCardTypes, BasicCommission, BasicPromotions,
    BasicStaff, BasicOperators, BasicCarBrands, BasicBranches
};
enum System {
    SystemBackup = 1, SystemRestore, SystemPointsRules, SystemParameters, SystemPrint, SystemViewLog,
    SystemClearLog, SystemGridColumns
};

// One module of the rights tree: its caption, its Users column, its session string and
// the captions of its positions in order.
struct Module {
    const char *caption;
    const char *column;
    QString Session::*field;
    const char *const *captions;
    int count;
};
// The six modules in tree order: 会员消费, 会员管理, 统计报表, 库存管理, 基本信息, 系统设置.
const Module *modules();
inline constexpr int ModuleCount = 6;

} // namespace rights

} // namespace kv::data
