#pragma once
// A page of a property sheet: like a dialog, described by a template number and the numbers
// of its controls, with tips over them.

#include <QWidget>

class CKxPropertyPage : public QWidget
{
    Q_OBJECT

public:
    explicit CKxPropertyPage(int templateId, QWidget* parent = nullptr);
    ~CKxPropertyPage() override;

    int GetTemplateId() const { return m_nTemplateId; }
    QWidget* GetDlgItem(int id) const;
    virtual QString GetControlTip(int id) const;

protected:
    // Runs once before the page first shows: the common set-up (tips), then the page's own.
    virtual bool OnInitDialog();
    void showEvent(QShowEvent* e) override;

private:
    int m_nTemplateId;
    bool m_bInitDone = false;
};
