#pragma once
// One line of a module's accounting information (dialog 723): a topic, a result and details,
// and maybe an action the operator may run on it.

#include <QString>

class CDataInfoItem
{
public:
    CDataInfoItem() { SetDefaults(); }
    void SetDefaults()
    {
        nImage = 2;
        sTopic.clear();
        sResult.clear();
        sDetails.clear();
        bHasAction = 0;
        sActionText.clear();
        sActionRight.clear();
        nLogOperation = 0;
    }

    int nImage;           // row image; an action is offered only on image 0
    QString sTopic;       // "主题"
    QString sResult;      // "结果"
    QString sDetails;     // shown in the details box; line feeds become line breaks
    int bHasAction;
    QString sActionText;  // menu text of the action and note of its log row
    QString sActionRight; // the module's right the action needs
    int nLogOperation;    // the module's operation number of the action's log row
};
