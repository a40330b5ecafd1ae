#pragma once
// The item box of the inventory condition dialogs (1065 "&C.存货："): while the user types, its
// list offers the catalogue items whose code, name, mnemonic (and, where the parameters use
// them, bar code or location) hold the typed text, opening and closing itself as matches
// appear and vanish. Fewer than two typed bytes list nothing.

#include <QComboBox>

class CKxDatabase;

class CChItemCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit CChItemCombo(QWidget* parent = nullptr);
    ~CChItemCombo() override;

    CKxDatabase* m_pDatabase = nullptr;
    int m_nDocClass = 0;
    int m_nBusinessKind = 0;
    int m_nSign = 1;

    // Lists the items matching the edit text, keeping the text; opens or closes the list.
    void OnEditChange();
};
