// A report whose prepared pages are built by hand, as the engine would
// build them: one template page with a data band holding a memo, printed
// once per page with the text the test gives.
#pragma once

#include <QStringList>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "preview/vlxPreviewForm.h"
#include "preview/vlxPreviewStartup.h"

namespace velmora::test {

struct PreparedReport {
  PreparedReport()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    vlxPreviewStartup();
    report = new TvlxReport(nullptr);
    page = new TvlxReportPage(report);
    page->SetName(QStringLiteral("Page1"));
    page->SetTopMargin(10);
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 20, 700, 120);
    memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 0, 400, 100);
  }
  ~PreparedReport() { report->Free(); }

  TvlxPreviewPages* pages() const { return static_cast<TvlxPreviewPages*>(report->PreviewPages()); }

  // One prepared page per text; an outline item per page and an anchor
  // "Total" on the last page, 40 pixels down.
  // URLs, when given, go to the memo page by page.
  void run(const QStringList& texts, const QStringList& urls = {})
  {
    TvlxPreviewPages* p = pages();
    p->Clear();
    p->Initialize();
    p->AddSourcePage(page);
    p->BeginPass();
    for (int i = 0; i < texts.size(); ++i) {
      p->AddPage(page);
      memo->SetText(texts[i]);
      memo->SetURL(i < urls.size() ? urls[i] : QString());
      if (p->Engine) p->Engine->CurY = 300;
      p->AddObject(band);
      p->Outline()->LevelRoot();
      p->Outline()->AddItem(QStringLiteral("Page %1").arg(i + 1), 20);
      if (i + 1 == texts.size()) p->AddAnchor(QStringLiteral("Total"));
    }
    p->ResetLogicalPageNumber();
    p->Finish();
  }

  TvlxReport* report;
  TvlxReportPage* page;
  TvlxMasterData* band;
  TvlxMemoView* memo;
};

// A shown window of 900 x 700 pixels whose client area a preview control
// fills; the window is the caller's to free.
inline TvlxPreview* PreviewInWindow(TForm*& Form)
{
  Form = new TForm(nullptr);
  Form->SetClientWidth(900);
  Form->SetClientHeight(700);
  auto* preview = new TvlxPreview(Form);
  preview->SetParent(Form);
  preview->SetAlign(alClient);
  Form->Show();
  return preview;
}

// The prepared report in a preview window, set up as the report sets up its
// own window (the options are the test's to change before open()).
struct PreviewWindow : PreparedReport {
  ~PreviewWindow()
  {
    if (form) form->Free();
  }
  void open(const QStringList& texts)
  {
    run(texts);
    report->PreviewOptions()->SetMaximized(false);
    form = new TvlxPreviewForm(nullptr);
    form->PreviewControl()->Report = report;
    form->PreviewControl()->PreviewPages = report->PreviewPages();
    form->Init();
  }
  TvlxPreview* preview() const { return form->PreviewControl(); }
  TvlxPreviewForm* form = nullptr;
};

}  // namespace velmora::test
