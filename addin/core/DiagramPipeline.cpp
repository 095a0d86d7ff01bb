// Diagram pictures: the page of a diagram with its picture and image map, and the picture's file.
#include "core/DiagramPipeline.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HotRegions.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

namespace {

// The values are the positions of CDiagramOptionsDialog's radio buttons, so their order cannot
// change here alone.
enum DiagramImageType { kNoPictures = 0, kBitmap = 1, kPng = 2, kJpeg = 3 };

// Frees the regions however the page ends.
class RegionList {
public:
    RegionList() = default;
    ~RegionList() { ElementPublisher::FreeHotRegions(m_regions); }
    // A copy would free the same regions a second time.
    RegionList(const RegionList&) = delete;
    RegionList& operator=(const RegionList&) = delete;
    CPtrList& Get() { return m_regions; }

private:
    CPtrList m_regions;
};

} // namespace

CString ElementPublisher::DiagramImageSuffix() const {
    switch (m_run ? m_run->GetDiagramType() : kNoPictures) {
    case kBitmap:
        return sitefile::kBitmap;
    case kPng:
        return sitefile::kPng;
    case kJpeg:
        return sitefile::kJpeg;
    default:
        return CString();
    }
}

int ElementPublisher::SaveDiagramImage(const CString& fullPath) const {
    // The picture's name is lower case; the output folder keeps its case, as a file system that
    // tells cases apart knows it.
    const CString outputFolder = m_run ? m_run->GetOutputFolder() : CString();
    // With the output folder "C:/Out/" and the path "C:/Out/Pkg/Cld_A.png", keep is 7 and the
    // result is "C:/Out/pkg/cld_a.png". A path outside the folder gives 0 and is lowered whole.
    const int keep = fullPath.Left(outputFolder.GetLength()) == outputFolder ? outputFolder.GetLength() : 0;
    CString path = fullPath.Mid(keep);
    path.MakeLower();
    path = fullPath.Left(keep) + path;
    const int type = m_run ? m_run->GetDiagramType() : kNoPictures;
    CImageConverterDialog* converter = m_run ? m_run->GetImageConverter() : nullptr;
    // Tested before the converter, so that a missing converter counts as a failure only when there
    // is a picture to save.
    if (type != kBitmap && type != kPng && type != kJpeg)
        return 0;
    if (!converter)
        return IDS_PICTURE_NOT_SAVED;
    switch (type) {
    case kBitmap:
        return converter->SaveAsBmp(path);
    case kPng:
        return converter->SaveAsPng(path);
    default:
        return converter->SaveAsJpeg(path);
    }
}

// DiagramPagePath asks SiteStem in the same way, so a link and the page it leads to agree as long
// as both use the same folder and prefix.
CString ElementPublisher::DiagramStem(LPCTSTR pagePrefix, LPDISPATCH diagram) const {
    return SiteStem(m_folder, pagePrefix, UniqueNameOf(diagram), CString(), diagram);
}

void ElementPublisher::WriteDiagramPage(const DiagramPage& page) const {
    const int type = m_run ? m_run->GetDiagramType() : kNoPictures;
    CPageFile file;
    WritePageHead(file);
    OpenPageFile(file, page.stem + sitefile::kPage, FALSE);
    WriteLine(file, HeadingParagraph(
                        EscapeAndNbsp(HeadingLabelText(page.kindLabel, page.ownerName, page.diagramName))));
    if (type != kNoPictures) {
        try {
            WriteDiagramPicture(file, page);
        } catch (...) {
            file.Reset(); // an unfinished page is not written
            throw;
        }
    }
    // WriteDiagramPicture returns normally when a picture could not be loaded or saved, so the
    // foot is still written; only an exception skips it.
    WritePageFoot(file);
    file.Close();
}

void ElementPublisher::WriteDiagramPicture(CPageFile& file, const DiagramPage& page) const {
    DiagramProxy diagram(page.diagram, FALSE);
    RegionList regions;
    if (!page.copyAfterRegions)
        diagram.CopyToClipboard();
    if (page.collectRegions)
        page.collectRegions(regions.Get());
    if (page.copyAfterRegions)
        diagram.CopyToClipboard();

    // WriteDiagramPage comes here only with a picture type, and that type comes from the run, so
    // m_run is not null.
    CImageConverterDialog* converter = m_run->GetImageConverter();
    // A missing converter is treated as a failed load, so the code after the check below can use
    // converter without testing it.
    const int loaded =
        converter ? converter->LoadClipboardPicture() : static_cast<int>(IDS_PICTURE_NO_METAFILE);
    if (loaded != 0) {
        CString text;
        text.Format(LoadResString(IDS_DIAGRAM_FAILED), static_cast<LPCTSTR>(diagram.GetQualifiedName()));
        // Yes and No both leave the page without a picture; No also asks the run to stop.
        if (MessageBox(nullptr, text, LoadResString(IDS_DIAGRAM_FAILED_CAPTION), MB_ICONWARNING | MB_YESNO) ==
            IDNO)
            m_run->StopPublishing();
        return;
    }
    // An empty path means that FullOutputPath refused it and has told the run.
    const CString imagePath = FullOutputPath(page.stem + DiagramImageSuffix());
    if (imagePath.IsEmpty())
        return;
    if (SaveDiagramImage(imagePath) != 0) {
        // The page goes on without its picture, and the run tells it as an error of the run.
        CString text;
        text.Format(LoadResString(IDS_PICTURE_FILE_NOT_SAVED),
                    static_cast<LPCTSTR>(LoadResString(IDS_PICTURE_NOT_SAVED)),
                    static_cast<LPCTSTR>(imagePath), static_cast<LPCTSTR>(diagram.GetQualifiedName()),
                    static_cast<LPCTSTR>(converter->GetSaveFailureReason()));
        ShowWarningText(IDS_PUBLISHING_HTML, text);
        return;
    }
    // Written last, because it needs the size of the loaded picture and must not name a file that
    // was not saved.
    WriteImageMap(file, regions.Get(), imagePath, converter->GetImageWidth(), converter->GetImageHeight(),
                  diagram.GetZoom());
}
