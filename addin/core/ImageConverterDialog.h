// The image converter: a hidden dialog that hosts the imaging control, turns the metafile the
// host left on the clipboard into the control's picture, and has the control save it as a
// Windows bitmap, PNG or JPEG file. The run creates it before the first publisher when it
// publishes diagrams and destroys it after the frame files.
//
// The picture operations give 0, or the string-table identifier of the failure's text (codes 102
// to 111, resources/strings/Pictures.def); callers only tell zero from non-zero.
#pragma once

#include "ui/ui.h"
#include "win/gdi.h"

// The imaging control of the dialog (control 1026), called late-bound through its window.
class CLead : public CWnd {
public:
    // Loads the picture from the metafile bits in the global memory block; the result is the
    // control's and not looked at.
    short LoadMemory(long memory, short first, short second, long bytes);
    // The control's method 269, called right after a load.
    short Refresh();
    // 0 when the file was written.
    short Save(LPCTSTR path, short format, short bitsPerPixel, short quality, BOOL flag);
    // The loaded picture's size in pixels.
    float GetWidth();
    float GetHeight();
};

class CImageConverterDialog : public CDialog {
public:
    // Template 134; the window comes with Create.
    CImageConverterDialog();
    // Creates the window from template 134 and keeps it hidden.
    BOOL Create(CWnd* parent);

    // Copies the clipboard's metafile picture into a new metafile of its own (the mapping mode
    // MM_ANISOTROPIC first) and loads its bits into the control: 0, or the code of the step that
    // failed (110 open, 109 no metafile, 108 lock, 107 new metafile, 106 replay, 105 close, 104
    // size, 103 memory, 102 bits). The clipboard is closed again and nothing obtained is kept.
    int LoadClipboardPicture();
    // The loaded picture saved as a file; 0, or 111 when the control did not write it.
    int SaveAsBmp(LPCTSTR path);
    int SaveAsPng(LPCTSTR path);
    int SaveAsJpeg(LPCTSTR path);
    // Why the last save wrote no file, as the control answered it: the system's reason when the file
    // could not be made or written, else that the diagram was too large for a picture or could not
    // be drawn.
    CString GetSaveFailureReason() const;
    // The loaded picture's size, truncated to whole pixels.
    int GetImageWidth();
    int GetImageHeight();
    // The screen resolution in pixels per logical inch.
    int GetDpiX();
    int GetDpiY();

    // Plays one record of the clipboard metafile into the new metafile (the context) and repeats
    // the mapping settings on it, their parameter words read unsigned; always 1.
    static int CopyMetafileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int Save(LPCTSTR path, short format, short bitsPerPixel, short quality);
    int DeviceCaps(int index);

    CLead m_lead;
    short m_lastSave = 0; // the control's answer to the last save
};
