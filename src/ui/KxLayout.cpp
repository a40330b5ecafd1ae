/*
 * Finds controls by the number kept in their object name, moves widgets by pixels against one
 * another, and ties labels to the control their access key leads to. PlaceWindowBy and the
 * functions built on it work with screen rectangles, since the two widgets may have different
 * parents: PlacedRect computes the new place and SetScreenRect turns it back into parent
 * coordinates. The label part runs when a window is shown, through an event filter on the
 * application.
 */
#include "KxLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <algorithm>

void KxSetControlId(QWidget* control, int id)
{
    if (control)
        control->setObjectName(QString::number(id));
}

// An object name that is not a whole number counts as no number: "1090" gives 1090,
// "qt_scrollarea_viewport" gives -1.
int KxControlId(const QWidget* control)
{
    if (!control)
        return -1;
    bool ok = false;
    const int id = control->objectName().toInt(&ok);
    return ok ? id : -1;
}

QWidget* KxFindControl(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    // The search goes through nested children too and returns a single match, so a number has to
    // be unique within its dialog.
    return parent->findChild<QWidget*>(QString::number(id));
}

int GetMaxChildId(const QWidget* window)
{
    int best = 0;
    if (!window)
        return best;
    // Widgets without a number answer -1, which cannot beat the starting 0.
    for (const QWidget* w : window->findChildren<QWidget*>())
        best = std::max(best, KxControlId(w));
    return best;
}

namespace {

// Compares the exact class, not the ancestry: a QLabel inherits QFrame and would otherwise be
// opened like a container and be missing from the list.
bool IsPlainContainer(const QWidget* w)
{
    const QMetaObject* mo = w->metaObject();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject || mo == &QGroupBox::staticMetaObject;
}

void CollectDialogControls(const QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        // Only a container without a number is opened. A numbered group box is listed itself, and
        // what it holds is not.
        if (IsPlainContainer(w) && KxControlId(w) < 0)
            CollectDialogControls(w, out);
        else
            out.append(w);
    }
}

// A rectangle in `root`'s coordinates.
QRect RectIn(const QWidget* root, const QWidget* w)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// Digit 3 gives the edge just past the last pixel, not QRect::right(): left 10 and width 100 give
// the anchors 10, 60 and 110. So a left edge placed on another widget's right edge touches it
// without overlapping.
int AnchorX(const QRect& r, int digit)
{
    switch (digit) {
    case 1: return r.left();
    case 2: return r.left() + r.width() / 2;
    case 3: return r.left() + r.width();
    default: return 0;
    }
}

int AnchorY(const QRect& r, int digit)
{
    switch (digit) {
    case 1: return r.top();
    case 2: return r.top() + r.height() / 2;
    case 3: return r.top() + r.height();
    default: return 0;
    }
}

bool IsAnchorDigit(int digit)
{
    return digit >= 1 && digit <= 3;
}

void SetScreenRect(QWidget* w, const QRect& r)
{
    if (w->isWindow()) {
        const QRect frame = w->frameGeometry();
        const QSize extra = frame.size() - w->geometry().size();
        // For a window, move() places the corner of the frame but resize() sets the size without
        // the frame, so the frame's share is taken off.
        w->move(r.topLeft());
        w->resize(r.size() - extra);
        return;
    }
    const QPoint topLeft = w->parentWidget() ? w->parentWidget()->mapFromGlobal(r.topLeft()) : r.topLeft();
    w->setGeometry(QRect(topLeft, r.size()));
}

QRect RectInParent(const QWidget* w, const QRect& screen)
{
    if (w->isWindow() || !w->parentWidget())
        return screen;
    return QRect(w->parentWidget()->mapFromGlobal(screen.topLeft()), screen.size());
}

// The rectangle `win` takes when its anchor meets the reference's.
QRect PlacedRect(int flag, QRect win, const QRect& ref, int code, int code2)
{
    if (code2 < 0)
        code2 = code;
    // Code 13 splits into 3 for the right edge and 1 for the top. With code 3 against code2 1, a
    // widget of left 10 and width 50 moves by 100 - 60 = 40 to meet a reference whose left is 100;
    // its vertical place stays, as the tens are 0.
    const int ux = code % 10, uy = (code / 10) % 10;
    const int rx = code2 % 10, ry = (code2 / 10) % 10;
    if (IsAnchorDigit(ux) && IsAnchorDigit(rx)) {
        const int target = AnchorX(ref, rx);
        // Stretching leaves the opposite edge where it is. A centre anchor has no edge to pull, so
        // it moves the rectangle even with flag 1.
        if (flag == 1 && ux == 1)
            win.setLeft(target);
        else if (flag == 1 && ux == 3)
            win.setRight(target - 1);
        else
            win.translate(target - AnchorX(win, ux), 0);
    }
    if (IsAnchorDigit(uy) && IsAnchorDigit(ry)) {
        const int target = AnchorY(ref, ry);
        if (flag == 1 && uy == 1)
            win.setTop(target);
        else if (flag == 1 && uy == 3)
            win.setBottom(target - 1);
        else
            win.translate(0, target - AnchorY(win, uy));
    }
    return win;
}

} // namespace

QRect KxScreenRect(const QWidget* widget)
{
    if (!widget)
        return QRect();
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QList<QWidget*> KxDialogControls(const QWidget* root)
{
    QList<QWidget*> out;
    if (root)
        CollectDialogControls(root, out);
    return out;
}

bool KxIsStaticText(const QWidget* control)
{
    return qobject_cast<const QLabel*>(control) != nullptr;
}

void ShowControl(QWidget* control, int showCode, int enable)
{
    if (!control)
        return;
    const bool show = showCode != SW_HIDE;
    control->setVisible(show);
    if (!KxIsStaticText(control))
        control->setEnabled(enable < 0 ? show : enable != 0);
}

void ShowDlgItemRange(QWidget* dialog, int firstId, int lastId, int showCode, int enable)
{
    QWidget* first = KxFindControl(dialog, firstId);
    QWidget* last = KxFindControl(dialog, lastId);
    if (!first || !last)
        return;
    // Both rectangles are in the dialog's coordinates, so the two corner controls may sit in
    // different containers. A control that lies only partly in the span is included.
    const QRect span = RectIn(dialog, first).united(RectIn(dialog, last));
    for (QWidget* w : KxDialogControls(dialog)) {
        if (RectIn(dialog, w).intersects(span))
            ShowControl(w, showCode, enable);
    }
}

void AlignControlRows(QWidget* control, const QWidget* reference, int rowCount)
{
    if (!control || !reference || !control->parentWidget() || rowCount <= 0)
        return;
    QWidget* parent = control->parentWidget();
    QList<QWidget*> siblings;
    for (QObject* o : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            siblings.append(w);
    }
    // The grouping below goes from top to bottom and needs the widgets in the order of their tops.
    std::stable_sort(siblings.begin(), siblings.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });

    // Rows: a widget joins the current row when its top is within 5 pixels of the row's top.
    QList<QList<QWidget*>> rows;
    int rowTop = 0;
    for (QWidget* w : siblings) {
        // The distance counts from the row's first widget, not from the one before: tops 10 and 14
        // share a row, while 16 starts the next because 16 - 10 is more than 5.
        if (rows.isEmpty() || w->y() - rowTop > 5) {
            rows.append(QList<QWidget*>());
            rowTop = w->y();
        }
        rows.last().append(w);
    }
    int start = -1;
    for (int i = 0; i < rows.size() && start < 0; ++i) {
        if (rows[i].contains(control))
            start = i;
    }
    if (start < 0)
        return;
    const int targetTop = parent->mapFromGlobal(reference->mapToGlobal(QPoint(0, 0))).y();
    // The distance is taken from the control itself and then applied to whole rows, so widgets in
    // a row keep their small offsets to each other.
    const int dy = targetTop - control->y();
    if (dy == 0)
        return;
    for (int i = start; i < rows.size() && i < start + rowCount; ++i) {
        for (QWidget* w : rows[i])
            w->move(w->x(), w->y() + dy);
    }
}

bool PlaceWindowInRect(int flag, QWidget* window, const QRect& screenRect, int code, int code2, QRect* out)
{
    if (!window)
        return false;
    const QRect placed = PlacedRect(flag, KxScreenRect(window), screenRect, code, code2);
    SetScreenRect(window, placed);
    if (out)
        *out = RectInParent(window, placed);
    return true;
}

bool PlaceWindowBy(int flag, QWidget* window, const QWidget* reference, int code, int code2, QRect* out)
{
    if (!window || !reference)
        return false;
    return PlaceWindowInRect(flag, window, KxScreenRect(reference), code, code2, out);
}

void StretchWindowTo(QWidget* window, const QWidget* reference, int code, int margin)
{
    if (!window || !reference)
        return;
    const QRect ref = KxScreenRect(reference);
    QRect r = KxScreenRect(window);
    const int ux = code % 10, uy = (code / 10) % 10;
    // The top left corner stays. With a reference of left 100 and width 200, units digit 3 and
    // margin -8, the last pixel column becomes 300 - 8 - 1 = 291.
    if (IsAnchorDigit(ux))
        r.setRight(AnchorX(ref, ux) + margin - 1);
    if (IsAnchorDigit(uy))
        r.setBottom(AnchorY(ref, uy) + margin - 1);
    SetScreenRect(window, r);
}

void PlaceWindowBeside(QWidget* window, const QWidget* farRef, const QWidget* nearRef, int code, int code2)
{
    if (!window || !nearRef)
        return;
    const QRect before = KxScreenRect(window);
    PlaceWindowBy(0, window, nearRef, code, code2);
    // Measured from the move that took place, so a direction the anchor codes left alone adds
    // nothing.
    const QPoint offset = KxScreenRect(window).topLeft() - before.topLeft();
    if (!farRef || !window->parentWidget() || offset.isNull())
        return;
    const int farTop = KxScreenRect(farRef).top();
    const int low = std::min(before.top(), farTop), high = std::max(before.top(), farTop);
    for (QObject* o : window->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == window || w == nearRef || w == farRef || w->isWindow())
            continue;
        const int top = KxScreenRect(w).top();
        // Both ends are excluded: with the old top at 200 and the far one at 320, siblings with
        // tops from 201 to 319 move, and one standing level with the old place stays.
        if (top > low && top < high)
            w->move(w->pos() + offset);
    }
}

void PlaceWindowAndShift(QWidget* window, const QWidget* reference, int code, int code2, const QList<QWidget*>& others)
{
    if (!window)
        return;
    const int before = KxScreenRect(window).top();
    // Without a reference nothing was placed, so the others must stay too.
    if (!PlaceWindowBy(0, window, reference, code, code2))
        return;
    const int dy = KxScreenRect(window).top() - before;
    for (QWidget* w : others) {
        if (w && w != window)
            w->move(w->x(), w->y() + dy);
    }
}

// ----- Access keys of labels -----------------------------------------------------------------

namespace {

// Steps over "&&" as a pair, since that stands for a plain ampersand: "A&&B" has no key, "&D" has
// one, and an "&" at the very end has no letter to mark.
bool HasAccessKey(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return true;
        ++i;
    }
    return false;
}

bool ShowsAmpersand(const QLabel* label)
{
    // A label with a buddy underlines the letter instead of showing the sign, and rich text reads
    // "&" as markup. AutoText is rich only when its content looks so, hence the test of the text.
    if (label->buddy() || label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return false;
    return label->text().contains(u'&');
}

// The text as shown without a buddy: "&&" stays one "&", a single "&" goes.
QString WithoutAccessKeys(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Takes the character after the sign and steps past it: "&D.Code" becomes "D.Code" and
        // "A&&B" becomes "A&B". An "&" at the end has nothing after it and is dropped.
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            out += text.at(++i);
            continue;
        }
        if (text.at(i) != u'&')
            out += text.at(i);
    }
    return out;
}

// Installed on the application, it sees the events of other objects and acts only when a window is
// shown. It returns false so that the window still gets its event.
class LabelKeyFilter final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow())
                KxSetLabelBuddies(w);
        }
        return false;
    }
};

} // namespace

void KxSetLabelBuddies(QWidget* window)
{
    if (!window)
        return;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() || !ShowsAmpersand(label))
            continue;
        QWidget* buddy = nullptr;
        if (HasAccessKey(label->text())) {
            for (QWidget* w = label->nextInFocusChain(); w && w != label; w = w->nextInFocusChain()) {
                // Only what follows the label: the chain wraps round through the window.
                if (w == window || w->window() != window)
                    break;
                // The first widget that fits wins, so two labels in a row before one edit field
                // share it. isVisibleTo asks whether the widget would show along with the window,
                // which works before the window is on the screen.
                if (qobject_cast<QLabel*>(w) || w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(window))
                    continue;
                buddy = w;
                break;
            }
        }
        if (buddy)
            label->setBuddy(buddy);
        else
            label->setText(WithoutAccessKeys(label->text()));
    }
}

QList<QWidget*> KxLabelsShowingAmpersand(const QWidget* window)
{
    QList<QWidget*> found;
    if (!window)
        return found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) && ShowsAmpersand(label))
            found.append(label);
    }
    return found;
}

void KxInstallLabelBuddies()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The property keeps a second call from installing a second filter. Without an application
    // object nothing happens, so the call has to come after its creation.
    if (!app || app->property("kxLabelBuddies").toBool())
        return;
    app->setProperty("kxLabelBuddies", true);
    // The application is the filter's parent and deletes it.
    app->installEventFilter(new LabelKeyFilter(app));
}
