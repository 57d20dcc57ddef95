#pragma once
#include "catalogue/PackageStore.h"
#include <QDialog>
#include <memory>

class QLineEdit;

namespace Ui { class TFtcfwAdd; }

namespace kv::widgets { class DataGrid; }

namespace kv::catalogue {

// "添加套餐包含服务项目或产品": picks a service or a product with its count and package
// price and writes one line: into the sale staging (mode 80) or into a package's lines
// (0 a package being created, 1 an existing one). OK with no item taken writes nothing.
class TFtcfwAdd : public QDialog {
    Q_OBJECT
public:
    enum { SaleStaging = 80 };
    explicit TFtcfwAdd(QWidget *parent = nullptr);
    ~TFtcfwAdd() override;

    // The mode (the form's Tag) and, for an existing package, its code.
    void setMode(int tag, const QString &packageCode = QString());
    int Tag() const { return m_tag; }
    // Modifies that line (its id a field of its own, never the Tag): its kind's tab
    // alone, its item shown, its amounts in the edits.
    void setModifyLine(const PackageLine &line);
    int modifiedId() const { return m_lineId; }

public slots:
    void Button1Click(); // 确定
    void TransparentButton3Click(); // the service list
    void SpeedButton1Click();       // the product list

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool servicePage() const;
    void takeService(const PickItem &item);
    void takeProduct(const PickItem &item);
    void takeFromPanel(bool service);
    void closePanels();
    void searchEnter(bool service);
    LineOwner owner() const;
    void follow(QLineEdit *count, QLineEdit *price, QLineEdit *total, bool fromTotal);
    std::unique_ptr<Ui::TFtcfwAdd> ui;
    int m_tag = 0;
    QString m_packageCode;
    int m_lineId = 0;
    QString m_serviceCode;
    QString m_productCode;
};

} // namespace kv::catalogue
