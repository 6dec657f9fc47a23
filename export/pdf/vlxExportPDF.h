// The PDF export filter: writes the prepared pages the export driver hands
// it as a PDF 1.5 file through TvlxPDFWriter. Its options persist between
// exports; what one export derives from them (the owner password that
// defaults to the user password, the embedding of a protected document)
// stays inside that export and never changes the options.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "export/pdf/vlxPDFPainter.h"
#include "export/pdf/vlxPDFWriter.h"

namespace velmora {

#define VLX_PDF_OPTION(Type, Name, Default) \
 public:                                    \
  Type Name() const                         \
  {                                         \
    return F##Name;                         \
  }                                         \
  void Set##Name(const Type& Value)         \
  {                                         \
    F##Name = Value;                        \
  }                                         \
                                            \
 private:                                   \
  Type F##Name = Default;

class TvlxPDFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxPDFExport, TvlxCustomExportFilter)

 public:
  explicit TvlxPDFExport(TComponent* AOwner);
  ~TvlxPDFExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // Opens the output and writes the header; false when there is neither a
  // file name nor a stream. A file that cannot be created raises.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  // Views go to the page content; bands and other components are ignored.
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  void Finish() override;

  // The options of one export, as Start hands them to the writer.
  TvlxPDFWriterOptions WriterOptions() const;
  // The writer of the running export (valid from Start to Finish).
  TvlxPDFWriter& Writer() { return *FWriter; }
  // Left and top offsets of the current page, in points.
  double PageLeft() const { return FPageLeft; }
  double PageTop() const { return FPageTop; }
  // Coordinates, colours and frames of the current page.
  TvlxPDFPainter& Painter() { return FPainter; }

  VLX_PDF_OPTION(bool, Compressed, true)
  VLX_PDF_OPTION(bool, EmbeddedFonts, false)
  VLX_PDF_OPTION(bool, EmbedFontsIfProtected, true)
  VLX_PDF_OPTION(bool, OpenAfterExport, false)
  VLX_PDF_OPTION(bool, PrintOptimized, false)
  VLX_PDF_OPTION(bool, Outline, false)
  VLX_PDF_OPTION(bool, Background, false)
  VLX_PDF_OPTION(bool, HTMLTags, true)
  VLX_PDF_OPTION(int, Quality, 95)
  VLX_PDF_OPTION(QString, Title, QString())
  VLX_PDF_OPTION(QString, Author, QStringLiteral("Velmora"))
  VLX_PDF_OPTION(QString, Subject, QStringLiteral("Velmora PDF export"))
  VLX_PDF_OPTION(QString, Keywords, QString())
  VLX_PDF_OPTION(QString, Creator, QString())
  VLX_PDF_OPTION(QString, Producer, QString())
  VLX_PDF_OPTION(QString, UserPassword, QString())
  VLX_PDF_OPTION(QString, OwnerPassword, QString())
  VLX_PDF_OPTION(bool, HideToolbar, false)
  VLX_PDF_OPTION(bool, HideMenubar, false)
  VLX_PDF_OPTION(bool, HideWindowUI, false)
  VLX_PDF_OPTION(bool, FitWindow, false)
  VLX_PDF_OPTION(bool, CenterWindow, false)
  VLX_PDF_OPTION(bool, PrintScaling, false)
  VLX_PDF_OPTION(TvlxPDFEncBits, ProtectionFlags, vlxPDFAllPermissions)

 private:
  // Runs one step of the export; an exception marks the export as failed.
  template <typename F>
  void Guard(F&& Work);

  std::unique_ptr<TvlxPDFWriter> FWriter;
  bool FFailed = false;
  TvlxPDFPainter FPainter;
  double FPageLeft = 0, FPageTop = 0;
  bool FOwnFile = false;
};

#undef VLX_PDF_OPTION

}  // namespace velmora
