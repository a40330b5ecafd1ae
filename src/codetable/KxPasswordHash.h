#pragma once
// Stored passwords: salted slow hashes (Argon2id through libsodium), never a reversible form.

#include <QString>

// The stored form of a password; empty when hashing failed (out of memory).
QString KxHashPassword(const QString& password);
// Whether `password` is the one `hash` was made from.
bool KxVerifyPasswordHash(const QString& hash, const QString& password);
// Whether a stored text is a hash made by KxHashPassword.
bool KxIsPasswordHash(const QString& stored);
// The longest stored form.
int KxPasswordHashWidth();
