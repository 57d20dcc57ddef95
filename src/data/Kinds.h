#pragma once
#include <type_traits>

// The stored codes of what a row is: the kind columns of bill lines, package lines,
// schemes and stock movements. The values are those in the database and never change;
// SQL takes them as bound parameters (kindCode) rather than as numbers in its text.
namespace kv::data {

// `zt` of T_Consumption, Member_Consumption, T_StaffTC, StaffTC and TempSave_Consumption.
enum class ItemKind { Service = 1, Product = 2, PackageUse = 3 };

// `Package_LX` of Package_mx, T_Insert_Package and Member_Package.
enum class PackageLineKind { Service = 0, Product = 1 };

// `zt` of Promotions.
enum class PromotionItemKind { Service = 1, Product = 2, Package = 3 };

// `zt` of Deduct_Program.
enum class CommissionItemKind { Service = 1, Product = 2, CardType = 3, Package = 4 };

// `zt` of StockChange, the kind p_Insert_Stock is given.
enum class StockMovement {
    Opening = 1,
    Purchase = 2,
    PurchaseReturn = 3,
    TransferOut = 4,
    TransferIn = 5,
    Sale = 6,
    SaleReturn = 7,
};

// The code as stored, to bind or to compare with a column read back.
template <class Kind>
    requires std::is_enum_v<Kind>
constexpr int kindCode(Kind k)
{
    return static_cast<int>(k);
}

} // namespace kv::data
