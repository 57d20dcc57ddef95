/*
 * Checks that each editor window can find, for every field key its store may name in a refusal, a
 * widget of its own. A table pairs each window's name with a factory that builds it and with the
 * keys its saves can refuse with. The test builds the windows one at a time, looks up each key
 * with widgets::fieldWidget, and requires a non-null widget that the window contains. The fixture
 * gives the session every right before any window is built.
 */
#include "admin/LogStore.h"
#include "admin/ParameterStore.h"
#include "admin/PointsStore.h"
#include "admin/PrintSettings.h"
#include "admin/TF_ChangePassword.h"
#include "admin/TF_Print_Set.h"
#include "admin/TF_S_Parameter.h"
#include "admin/TF_jfsz.h"
#include "app/TF_U_User.h"
#include "app/UserStore.h"
#include "catalogue/BedStore.h"
#include "catalogue/CardTypeStore.h"
#include "catalogue/PackageStore.h"
#include "catalogue/ProductStore.h"
#include "catalogue/PromotionStore.h"
#include "catalogue/ServiceStore.h"
#include "catalogue/StaffStore.h"
#include "catalogue/SupplierStore.h"
#include "catalogue/TFtcfwAdd.h"
#include "catalogue/TF_B_Bed_Add.h"
#include "catalogue/TF_B_Member_Type_Add.h"
#include "catalogue/TF_B_Package_Add.h"
#include "catalogue/TF_B_Product_Add.h"
#include "catalogue/TF_B_Promotions_Add.h"
#include "catalogue/TF_B_Services_Add.h"
#include "catalogue/TF_B_Staff_Add.h"
#include "catalogue/TF_Set_ProvideAdd.h"
#include "catalogue/TF_yhsz.h"
#include "data/Session.h"
#include "devices/CardSettings.h"
#include "devices/TF_ic.h"
#include "members/MemberCardStore.h"
#include "members/MemberEditorStore.h"
#include "members/MemberMoneyStore.h"
#include "members/MemberTempStore.h"
#include "members/PointsStore.h"
#include "members/TF_Integral.h"
#include "members/TF_M_Change.h"
#include "members/TF_Member_Basic_Add.h"
#include "members/TF_Member_Card_Money.h"
#include "members/TF_Member_Card_Money_TF.h"
#include "members/TF_Member_Package_Money.h"
#include "members/TF_Member_Package_MoneyTF.h"
#include "members/TF_Member_Temp_Add.h"
#include "members/TF_Member_Type.h"
#include "pos/SaleStore.h"
#include "pos/TF_Consumption_tccp.h"
#include "pos/TF_Consumption_xfcp.h"
#include "pos/TF_Consumption_xfhl.h"
#include "pos/TF_Consumption_xftc.h"
#include "widgets/EditorDialog.h"
#include "WindowTest.h"
#include <functional>
#include <memory>

using namespace kv;

namespace {
class RefusalFields : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The whole session is replaced, so no value from an earlier test stays in it while the
        // windows are built.
        data::session() = test::sessionWithEveryRight();
    }
};

// Returns a factory that captures the constructor arguments by value and builds a fresh W with
// them on each call. For example, make<TF_Print_Set>(0) keeps the int 0, and
// make<TF_Integral_Add>(nullptr) keeps a std::nullptr_t. No window is built until the loop calls
// the factory.
template <class W, class... A>
std::function<std::unique_ptr<QWidget>()> make(A... args)
{
    return [=] { return std::make_unique<W>(args...); };
}
} // namespace

// A refusal names a field by its store's key; the window whose save it refuses must map
// every such key to one of its own widgets, else the focus is silently lost.
TEST_F(RefusalFields, EveryKeyAWindowsSavesRefuseWithMapsToOneOfItsWidgets)
{
    using namespace catalogue;
    using namespace members;
    // The window string is used only in failure messages; keys are the store constants that the
    // refusals of that window's saves carry.
    const struct {
        const char *window;
        std::function<std::unique_ptr<QWidget>()> open;
        QStringList keys;
    } windows[] = {
        {"TF_S_Parameter", make<admin::TF_S_Parameter>(),
         {admin::parameterField::SearchFields, admin::parameterField::Decimals, devices::cardGroupField::Password}},
        {"TF_ic", make<devices::TF_ic>(), {devices::cardGroupField::Password}},
        {"TF_jfsz", make<admin::TF_jfsz>(),
         {admin::pointsField::Services, admin::pointsField::Product, admin::pointsField::Package,
          admin::pointsField::DoubleDates}},
        {"TF_ChangePassword", make<admin::TF_ChangePassword>(), {admin::passwordField::Old, admin::passwordField::New}},
        {"TF_Print_Set", make<admin::TF_Print_Set>(0),
         {admin::print58Field::Printer, admin::print58Field::Logo, admin::print58Field::QrCode}},
        {"TF_U_User", make<app::TF_U_User>(), {app::operatorField::Name, app::operatorField::Confirmation}},
        {"TF_M_Change", make<TF_M_Change>(), {cards::field::NewCardNo}},
        {"TF_Member_Type", make<TF_Member_Type>(), {cards::field::CardType}},
        {"TF_Member_Temp_Add", make<TF_Member_Temp_Add>(), {membertemp::field::Name}},
        {"TF_Member_Basic_Add", make<TF_Member_Basic_Add>(),
         {editor::field::CardNo, editor::field::Name, editor::field::Confirmation, editor::field::Birthday,
          editor::field::CardType}},
        {"TF_Member_Card_Money", make<TF_Member_Card_Money>(), {moneyField::Amount}},
        {"TF_Member_Card_Money_TF", make<TF_Member_Card_Money_TF>(), {moneyField::Amount, moneyField::Returned}},
        {"TF_Member_Package_MoneyTF", make<TF_Member_Package_MoneyTF>(), {moneyField::Refund}},
        {"TF_Member_Package_Money", make<TF_Member_Package_Money>(), {moneyField::Package, moneyField::Price}},
        {"TF_Integral_Add", make<TF_Integral_Add>(nullptr), {points::field::Points}},
        {"TF_Integral_Dec", make<TF_Integral_Dec>(nullptr), {points::field::Points}},
        {"TF_B_Member_Type_Add", make<TF_B_Member_Type_Add>(),
         {cardtypes::field::Code, cardtypes::field::Name, cardtypes::field::ServiceRate,
          cardtypes::field::ProductRate}},
        {"TF_B_Package_Add", make<TF_B_Package_Add>(), {packages::field::Code, packages::field::Name}},
        {"TFtcfwAdd", make<TFtcfwAdd>(), {packages::field::ServiceLine, packages::field::ProductLine}},
        {"TF_Set_ProvideAdd", make<TF_Set_ProvideAdd>(), {suppliers::field::Code, suppliers::field::Name}},
        {"TF_B_Product_Add", make<TF_B_Product_Add>(),
         {products::field::Code, products::field::Name, products::field::Category}},
        {"TF_B_Promotions_Add", make<TF_B_Promotions_Add>(), {promotions::field::Rate}},
        {"TF_yhsz", make<TF_yhsz>(), {promotions::field::Rate}},
        {"TF_B_Bed_Add", make<TF_B_Bed_Add>(), {beds::field::Model}},
        {"TF_B_Services_Add", make<TF_B_Services_Add>(),
         {services::field::Code, services::field::Name, services::field::Category}},
        {"TF_B_Staff_Add", make<TF_B_Staff_Add>(), {staff::field::Code, staff::field::Name, staff::field::Category}},
        {"TF_Consumption_xftc", make<pos::TF_Consumption_xftc>(), {pos::sale::field::Count, pos::sale::field::Staff}},
        {"TF_Consumption_tccp", make<pos::TF_Consumption_tccp>(), {pos::sale::field::Count}},
        {"TF_Consumption_xfcp", make<pos::TF_Consumption_xfcp>(), {pos::sale::field::Count, pos::sale::field::Staff}},
        {"TF_Consumption_xfhl", make<pos::TF_Consumption_xfhl>(), {pos::sale::field::Count, pos::sale::field::Staff}},
    };
    for (const auto &w : windows) {
        // The unique_ptr destroys each window at the end of its iteration, so only one window
        // exists at a time.
        const std::unique_ptr<QWidget> window = w.open();
        for (const QString &key : w.keys) {
            QWidget *field = widgets::fieldWidget(window.get(), key);
            // A null result or a widget outside this window both fail, and the message names the
            // window and the key so the missing mapping can be found.
            EXPECT_TRUE(field && window->isAncestorOf(field)) << w.window << " " << key.toStdString();
        }
    }
}
