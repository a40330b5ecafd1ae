#pragma once
// Dialog 102 "岚衡泰软件自动升级程序": offers the free and the paid upgrade that the server's
// version list holds for the installed program, as links; a click downloads, checks, asks
// and puts the version in place. The dialog stays open after an upgrade.

#include "KxDlg.h"
#include "UpgradeArguments.h"

#include <QByteArray>
#include <QString>

class CHyperLink;
class QLabel;

class CUpgradeDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `server` and `publicKey` empty take the configured server and the built-in key.
    explicit CUpgradeDlg(const CUpgradeArguments& args, QWidget* parent = nullptr, const QString& server = QString(),
                         const QByteArray& publicKey = QByteArray());

    // Fetches and compares the version list; TRUE when there is an offer. The dialog is shown
    // only then.
    bool CheckVersion();
    const CUpgradeOffers& Offers() const { return m_offers; }
    // How long a running main program is given to close (ms).
    int m_nCloseTimeoutMs = 120000;
    // The place of the free offer's link and text in the template.
    static QRect FreeLinkRect() { return QRect(30, 70, 360, 22); }
    static QRect FreeTextRect() { return QRect(50, 96, 340, 60); }

protected:
    bool OnInitDialog() override;
    bool CheckData() override { return false; }
    bool OnCommand(int id) override;

private:
    void OnFreeUpgrade();
    void OnPaidUpgrade();
    void RunUpgrade(bool paid);

    CUpgradeArguments m_args;
    CUpgradeOffers m_offers;
    QString m_server;
    QByteArray m_publicKey;
    QLabel* m_title = nullptr;
    CHyperLink* m_freeLink = nullptr;
    CHyperLink* m_paidLink = nullptr;
    QLabel* m_freeText = nullptr;
    QLabel* m_paidText = nullptr;
    CHyperLink* m_exitLink = nullptr;
};
