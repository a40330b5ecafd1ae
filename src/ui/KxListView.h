#pragma once
// The list view of document windows: a list whose commands also pass the operator's menu
// rights, and whose selection hook lets a paired card view load the chosen row.

#include "KxListCtrl.h"

class CKxListView : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CKxListView(QWidget* parent = nullptr);
    ~CKxListView() override;

    // The menu rights first (a denied command neither shows nor runs), then the list's rules.
    bool IsCommandEnabled(int id) const override;
};
