#pragma once
// Puts a completely built folder in the place of another in one step, so that a program
// folder is always either the old version or the new one, whole.

#include <QString>

#include <functional>

// Exchanges `target` and `replacement` (both existing folders on one filesystem): afterwards
// `target` holds what `replacement` held and `replacement` the old `target`. One atomic
// exchange where the filesystem offers it; else `target` moves aside to "<replacement>.old",
// `replacement` moves in and the old one takes the replacement's name, with the first move
// undone when the second fails. `allowExchange` false takes the second way; `betweenMoves`
// runs between its two moves (both for the fault tests).
[[nodiscard]] bool SwapFolders(const QString& target, const QString& replacement, QString* reason = nullptr,
                               bool allowExchange = true, const std::function<void()>& betweenMoves = {});
// After a run cut short between the two moves: when `target` is missing and
// "<replacement>.old" exists, moves it back. TRUE when `target` exists afterwards.
[[nodiscard]] bool RecoverSwap(const QString& target, const QString& replacement);
