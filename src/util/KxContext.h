#pragma once
// What lower layers may know of the running application: the open database, the
// operator, the accounting unit, the printer and the registered module descriptors.
// The application installs its own context; tests install a plain one with the values
// they need. Lower layers read it here and never reach into the application object.

#include <QList>
#include <QString>

class CKxDatabase;
class CKxDataType;

class CKxContext
{
public:
    virtual ~CKxContext();

    virtual CKxDatabase* GetDatabase() const { return m_db; }
    virtual QString GetOperatorCode() const { return m_operatorCode; }
    virtual QString GetOperatorName() const { return m_operatorName; }
    // Accounting unit in force; empty when the book has no units.
    virtual QString GetUnitCode() const { return m_unitCode; }
    virtual QString GetPrinterName() const { return m_printerName; }
    // The product's settings key under the user's settings ("Software\zuzedad\<product>").
    virtual QString GetProductKey() const { return m_productKey; }
    virtual const QList<CKxDataType*>& GetModules() const { return m_modules; }

    void SetDatabase(CKxDatabase* db) { m_db = db; }
    void SetOperator(const QString& code, const QString& name) { m_operatorCode = code; m_operatorName = name; }
    void SetUnitCode(const QString& code) { m_unitCode = code; }
    void SetPrinterName(const QString& name) { m_printerName = name; }
    void SetProductKey(const QString& key) { m_productKey = key; }
    void AddModule(CKxDataType* module) { m_modules.append(module); }
    void RemoveModule(CKxDataType* module) { m_modules.removeAll(module); }

private:
    CKxDatabase* m_db = nullptr;
    QString m_operatorCode;
    QString m_operatorName;
    QString m_unitCode;
    QString m_printerName;
    QString m_productKey = QStringLiteral("Tavq");
    QList<CKxDataType*> m_modules;
};

// The context in force (never null) and its replacement; returns the previous one.
CKxContext& KxContext();
CKxContext* SetKxContext(CKxContext* context);
