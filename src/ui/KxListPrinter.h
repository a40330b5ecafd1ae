#pragma once
// How lists are printed: the printing layer installs the service that turns a list into a
// ruled table on paper and keeps its page set-up. Until one is installed, the print and
// page set-up commands of lists are unavailable.

class QTreeWidget;

class IKxListPrinter
{
public:
    virtual ~IKxListPrinter() = default;
    // Prints `list` (command 57607); false when nothing was printed.
    virtual bool PrintList(QTreeWidget* list) = 0;
    // The page set-up of `list` (57605) and the printer set-up (57606).
    virtual bool PageSetup(QTreeWidget* list) = 0;
    virtual bool PrintSetup(QTreeWidget* list) = 0;
};

IKxListPrinter* KxListPrinter();
IKxListPrinter* SetKxListPrinter(IKxListPrinter* printer);
