/*
 * Keeps the opener's parameter list non-empty, so that entry 0 exists after construction and after
 * each opening.
 */
#include "CshfDoc.h"

CCshfDoc::CCshfDoc()
{
    LoadOpenParams();
}

CCshfDoc::~CCshfDoc() = default;

bool CCshfDoc::OpenWithParameters(const QStringList& parameters)
{
    m_openParams = parameters;
    LoadOpenParams();
    return true;
}

void CCshfDoc::LoadOpenParams()
{
    if (m_openParams.isEmpty())
        m_openParams.append(QString());
}
