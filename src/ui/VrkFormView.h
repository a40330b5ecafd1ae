#pragma once
// The base of the dialog-like form views in document windows. Like a dialog, it is described
// by a template number and the numbers of its controls. Commands that reach the view go on
// to the list or tree that has the focus, translated by TranslateCommand.

#include <QWidget>

class CVrkFormView : public QWidget
{
    Q_OBJECT

public:
    explicit CVrkFormView(int templateId, QWidget* parent = nullptr);
    ~CVrkFormView() override;

    int GetTemplateId() const { return m_nTemplateId; }
    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    // Runs once, just before the view first shows (a frame may run it earlier).
    void InitialUpdate();
    // The command the view passes on to its focused list or tree (57601 "open" becomes 43006).
    virtual int TranslateCommand(int id) const;

protected:
    // Hides control 3 when the form has one.
    virtual void OnInitialUpdate();
    // A command for the view; the base hands it to the focused list or tree.
    virtual bool OnCommand(int id);
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    int m_nTemplateId;
    bool m_bInitialUpdateDone = false;
};
