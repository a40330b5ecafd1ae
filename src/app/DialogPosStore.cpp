/*
 * Keeps the last screen rectangles of dialogs in the user's registry and holds them in memory as
 * two parallel lists, ids and rectangles, where one index stands for one dialog. Load replaces
 * both lists from the registry, Find and Set work on the lists alone, and Save reads the registry
 * into a second store to skip entries whose corner is unchanged there. PlaceDialogRect is plain
 * arithmetic on its arguments and touches none of that state.
 */
#include "DialogPosStore.h"

#include "OperatingEnvironment.h"
#include "KxNumber.h"
#include "KxText.h"
#include "RegistryKey.h"

#include <QRegularExpression>

namespace {

QString StoreKey()
{
    return GetAppRegistryKey() + QStringLiteral("\\DlgPos");
}

} // namespace

int CDialogPosStore::Load()
{
    m_ids.clear();
    m_rects.clear();
    QStringList names, values;
    if (!CRegistryKey::GetValues(HKEY_CURRENT_USER, StoreKey(), names, values))
        return 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Missing numbers stay 0: "10 20" restores the corner all the same.
        int n[4] = {0, 0, 0, 0};
        const QStringList parts = i < values.size()
            ? values[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
            : QStringList();
        for (int k = 0; k < 4 && k < parts.size(); ++k) {
            bool ok = false;
            const int v = parts[k].toInt(&ok);
            if (!ok)
                break;
            n[k] = v;
        }
        m_ids.append(TextToInt(names[i]));
        // The stored right and bottom lie one past the last pixel, while QRect takes an inclusive
        // corner: "10 20 110 70" gives right 109 and width 100. Save adds the 1 back.
        m_rects.append(QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1)));
    }
    return int(m_ids.size());
}

bool CDialogPosStore::Save()
{
    const QList<int> ids = m_ids;
    const QList<QRect> rects = m_rects;
    CDialogPosStore stored;
    stored.Load();
    bool saved = true;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QRect old;
        if (stored.Find(ids[i], &old) >= 0 && old.topLeft() == rects[i].topLeft())
            continue;
        const QRect& r = rects[i];
        // The write stands before the && so that one failure does not keep later entries from
        // being written.
        saved = CRegistryKey::SetString(HKEY_CURRENT_USER, StoreKey(), QString::number(ids[i]),
                                        FormatString("%d %d %d %d", r.left(), r.top(), r.right() + 1, r.bottom() + 1))
            && saved;
    }
    return saved;
}

int CDialogPosStore::Find(int id, QRect* rect) const
{
    const qsizetype i = m_ids.indexOf(id);
    if (i < 0)
        return -1;
    if (rect)
        *rect = m_rects[i];
    return int(i);
}

void CDialogPosStore::Set(int id, const QRect& rect)
{
    const qsizetype i = m_ids.indexOf(id);
    if (i >= 0) {
        m_rects[i] = rect;
    } else {
        m_ids.append(id);
        m_rects.append(rect);
    }
}

QRect CDialogPosStore::PlaceDialogRect(int kind, const QRect& dialog, const QRect& reference, int frameX, int frameY,
                                       int caption, int screenBottom)
{
    // Edges one past the last pixel, as the screen rectangles of the platform count them.
    const int referenceRight = reference.x() + reference.width();
    const int referenceBottom = reference.y() + reference.height();
    QRect d = dialog;
    switch (kind) {
    case 10:
        d.moveTopLeft(QPoint(referenceRight - frameX - d.width(), referenceBottom - frameY - d.height()));
        break;
    case 11: {
        d.moveTopLeft(QPoint(reference.x() + (reference.width() - d.width()) / 2, referenceBottom + 2 * frameY + caption));
        // With screenBottom 800, a dialog 200 high placed at 628 would end at 828, so it is lifted
        // by 28 to 600.
        const int below = d.y() + d.height() - screenBottom;
        if (below > 0)
            d.translate(0, -below);
        break;
    }
    default:
        break;
    }
    return d;
}
