#pragma once
// Where dialogs that keep their place are put when they open and remembered when they
// close. The application shell supplies the store that lives for the whole run; without
// one, dialogs open centred and nothing is remembered.

class QWidget;

class IKxDialogPlacement
{
public:
    virtual ~IKxDialogPlacement() = default;

    // Moves `dialog` to the place remembered for `templateId`, keeping its size; false when
    // nothing is remembered for it.
    virtual bool RestoreWindowPos(int templateId, QWidget* dialog) = 0;
    // Places `dialog` by its placement kind (0: only what is remembered) against `reference`
    // (null: the main window, unless `noMainWindow`, else the dialog's parent).
    virtual bool PlaceDialog(int templateId, QWidget* dialog, int placeKind, bool noMainWindow, QWidget* reference) = 0;
    // Remembers where `dialog` stands now.
    virtual void SaveWindowPos(int templateId, QWidget* dialog) = 0;
};
