#pragma once
#include "stock/DocumentStore.h"
#include <QDialog>
#include <memory>

namespace kv::stock {

namespace Ui { class TFjh; }

// The purchase and the purchase return: products picked from the list are staged with
// price and quantity as the operator's lines, and the document is saved whole. Opening
// and closing both discard the operator's unsaved lines.
class StockDocument : public QDialog {
    Q_OBJECT
public:
    ~StockDocument() override;

public slots:
    void Button1Click(); // 添加进货 / 添加退货
    void Button2Click(); // 修改
    void Button3Click(); // 删除
    void Button4Click(); // 保存
    void Button5Click(); // 添加供货商
    void search();

protected:
    StockDocument(document::Kind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    bool isPurchase() const { return m_kind == document::Kind::Purchase; }
    void reopenLines(int locateId);
    void editLine(int id, const QString &code);
    std::unique_ptr<Ui::TFjh> ui;
    document::Kind m_kind;
    QStringList m_supplierIds;
};

// "产品进货".
class TFjh : public StockDocument {
    Q_OBJECT
public:
    explicit TFjh(QWidget *parent = nullptr) : StockDocument(document::Kind::Purchase, parent) {}
};

// "产品退货".
class TFth : public StockDocument {
    Q_OBJECT
public:
    explicit TFth(QWidget *parent = nullptr) : StockDocument(document::Kind::Return, parent) {}
};

} // namespace kv::stock
