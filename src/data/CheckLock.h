#pragma once
#include "data/TMyADOQuery.h"

namespace kv::data {

// What a check-then-insert guards: a duplicate test and the insert after it.
enum class CheckLock {
    ProductName = 1,      // the product code and name tests of a product save
    ProductCategory = 2,  // the next code of a product category
    ServiceCategory = 3,  // the next code of a service category
    CarModel = 10,        // the duplicate test of a car model save
    Supplier = 11,        // the code test of a supplier save
    MemberId = 20,        // the card number test of a new member
    ServiceName = 4,      // the service code and name tests of a service save
    CardTypeName = 5,     // the card type code and name tests
    StaffName = 6,        // the staff name test
    StaffCategoryName = 7, // the staff category name test
    OrderNumber = 12,     // taken by p_Next_Order_Number for the moment of its pick alone
    CommissionScheme = 13, // a commission scheme's delete and inserts
    PromotionScheme = 14,  // a promotion scheme's delete and inserts
};

// Serialises the check that follows with every other desk's check of the same kind, until
// the caller's transaction ends: a transaction-level advisory lock (outside a transaction
// it lapses at once). Its class is this program's own; the session locks of the operators
// take the other, single-key form and never meet it.
void lockCheck(CheckLock what, QSqlDatabase db = sharedConnection());

} // namespace kv::data
