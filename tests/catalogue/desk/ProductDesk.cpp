// One desk of a race: saves one new product the way the product editor does, once the
// test lets every desk go at the same moment. Prints "saved" or the refusal's text.
// usage: kv_product_desk <server> <database> <code> <name>
#include "catalogue/ProductStore.h"
#include "DeskProgram.h"

using namespace kv;
using namespace kv::data;

int main(int argc, char **argv)
{
    test::DeskProgram desk(argc, argv, 5, 5);
    if (desk.failure())
        return desk.failure();
    const QStringList &args = desk.args();
    if (!desk.awaitStart(32343))
        return 4;
    catalogue::ProductRecord p;
    p.P_ID = args[3];
    p.P_Name = args[4];
    p.Product_Lb = QStringLiteral("00000001");
    const SaveOutcome o = saveInTransaction(desk.helper(), [&](data::Tx &tx) { catalogue::products::save(tx, p, SaveMode::Add, "desk"); });
    test::printOutcome(o);
    return 0;
}
