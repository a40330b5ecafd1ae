#pragma once
// The windows of the card documents. CKxCardView is a scroll view that draws its document's
// card page, sets it up and prints it; CKxCardFrmView is a form view on which the module
// places its edit controls over the card's cells, with Enter, OK and Cancel handling and the
// same drawing and printing. Both reload the card's page settings whenever they update, so a
// change saved by the page set-up shows at once.
//
// Commands: 57605 page set-up, 57607/57608 print, 57609 preview, 43400 overprint (only cells
// marked for it, no borders), 43408 overprint preview, and the calculators of the main window.

#include "FormChildFrm.h"
#include "KxCardDoc.h"
#include "PrintJob.h"

#include "AppFormView.h"

#include <QAbstractScrollArea>
#include <QSize>

#include <functional>

class CCardPageLayout;
class CKxListView;
class QPainter;

// One print or preview of a view's card: the view prepares the printer, the card is drawn.
class CCardViewPrintJob : public CPrintJobBase
{
public:
    CCardViewPrintJob(CKxCardDoc* doc, const int& overprint) : m_doc(doc), m_overprint(overprint) {}
    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;

private:
    CKxCardDoc* m_doc;
    const int& m_overprint;
};

// The print commands the two card views share; true when `command` was one of them.
bool KxRunCardPrintCommand(CKxCardDoc* doc, int& overprint, int command, QWidget* parent);

class CKxCardView : public QAbstractScrollArea, public IKxDocView
{
    Q_OBJECT

public:
    explicit CKxCardView(QWidget* parent = nullptr);
    ~CKxCardView() override;

    void SetDocument(CKxCardDoc* doc);
    CKxCardDoc* GetDocument() const { return m_pDocument; }
    CCardPageLayout* GetLayout() const;

    virtual void OnInitialUpdate();
    // Takes the window's size as the screen size unless the card stores one, reloads the
    // settings, fits the card and sets the scroll sizes.
    virtual void OnUpdate();
    virtual bool OnCommand(int id);

    int m_nPage = 0;
    int m_bOverprint = 0;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    CKxCardDoc* m_pDocument = nullptr;
    bool m_bUpdating = false;
};

class CKxCardFrmView : public CAppFormView, public IKxDocView, public IKxCardFormView
{
    Q_OBJECT

public:
    explicit CKxCardFrmView(int templateId, QWidget* parent = nullptr);
    ~CKxCardFrmView() override;

    void SetDocument(CKxCardDoc* doc);
    CKxCardDoc* GetDocument() const { return m_pDocument; }
    CCardPageLayout* GetLayout() const;

    // ----- What the module gives ---------------------------------------------------------
    // Moves the record between the controls and the document: 1 controls to document, 0 back.
    virtual void ExchangeData(int direction) { Q_UNUSED(direction); }
    // Takes the controls, reloads the document and its read-only state, and repaints.
    virtual void Reload();
    // IsReadOnly, NeedsSave and SaveData (IKxCardFormView): not read-only, nothing to save.
    virtual void OnEnterKey();
    // The document's unit becomes current, then SaveData(0).
    virtual bool OnSave();
    // Runs the list view's selection hook (which may load the record again), then the list's state.
    virtual void OnCancel();
    // The list view takes no other record while the card holds unsaved changes.
    virtual void UpdateListState();

    // Reloads the settings, fits the card and sets the scroll size; the window's own size is
    // not taken.
    virtual void OnUpdate();
    // Moves `control` over cell `cell`: `inset` in from its left, vertically centred, as wide
    // as the cell less two insets when `stretch`.
    void PlaceOverCell(QWidget* control, int cell, int inset, bool stretch);
    void MoveControlTo(QWidget* control, int x, int y);
    // The list view of the document's frame, if any.
    CKxListView* FindListView() const;

    int m_bOverprint = 0;
    int m_nPage = 0;
    // The card's screen size: what the view needs to show it whole.
    QSize sizeHint() const override { return m_scrollSize; }

protected:
    void OnInitialUpdate() override;
    bool OnCommand(int id) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CKxCardDoc* m_pDocument = nullptr;
    QSize m_scrollSize;
};

// The frame of a card document: the form frame with a card view made when the document has
// loaded.
class CCardChildFrm : public CFormChildFrm
{
    Q_OBJECT

public:
    // Makes the view (a CKxCardView or a module's CKxCardFrmView); the frame gives it the document.
    using ViewFactory = std::function<QWidget*()>;
    CCardChildFrm(CVrkDoc* doc, int resourceId, ViewFactory makeView, QWidget* parent = nullptr);
    ~CCardChildFrm() override;

    QWidget* GetView() const { return m_pView; }
    void InitialUpdateFrame(bool visible) override;

    // The frame maker of a template whose documents show in the views `make` makes.
    static KxFrameFactory Factory(ViewFactory make);

private:
    ViewFactory m_makeView;
    QWidget* m_pView = nullptr;
};
