/*
 * Builds a new report from choices made in a dialog of tab pages, and registers the wizards that
 * offer it. When the dialog shows, it takes a snapshot of the open report and replaces the report
 * by an empty one; the page handlers then pass field names from list box to list box, and those
 * lists are the state of the dialog. Finish gathers them into a TvlxWizardChoice and hands it to
 * vlxBuildWizardReport, which expects the two pages that vlxWizardNewReport made. Hiding the
 * dialog restores the snapshot unless Finish has dropped it. Two private reports serve as painted
 * samples and do not touch the user's report.
 */
#include "designer/vlxStdWizard.h"

#include <QFileInfo>
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxDataSet.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "designer/vlxDesignerCommands.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxEditorForms.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxSyntaxMemo.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// Pixels per centimetre at 96 pixels per inch: 96 / 2.54 = 37.7953. The page width in
// vlxBuildWizardReport uses the same 96, so both must change together.
constexpr Extended Cm = 37.7953;
constexpr Extended MmPerInch = 25.4;
// As a FontColor this is a mark that AddStyle tests for and does not hand to the font; as a Color
// it goes to the style item like any other value.
constexpr TColor NoColor = TColor(536870911);

// ---- the built-in style sheet -------------------------------------------------------

struct StyleSpec {
  const char* Name;
  TColor Color;
  TColor FontColor;  // NoColor: the font's own
  int Height;        // 0: the font's own
  bool Bold;
  TvlxFrameTypes Frame;
  Extended FrameWidth;  // 0: the frame's own
};

// Turns one row of the table into a style of the set. The fields marked "own" in StyleSpec are
// skipped, so the new item keeps what it was created with.
void AddStyle(TvlxStyles* Set, const StyleSpec& Spec)
{
  TvlxStyleItem* item = Set->Add();
  item->SetName(QString::fromLatin1(Spec.Name));
  item->SetColor(Spec.Color);
  if (Spec.FontColor != NoColor) item->Font()->SetColor(Spec.FontColor);
  // Tested for non-zero, not for positive: the table's title height is -16.
  if (Spec.Height) item->Font()->SetHeight(Spec.Height);
  // Assigned in both cases, so a row without Bold clears the font's styles and does not inherit
  // them.
  item->Font()->SetStyle(Spec.Bold ? TFontStyles{fsBold} : TFontStyles{});
  item->Frame()->SetTyp(Spec.Frame);
  if (Spec.FrameWidth > 0) item->Frame()->SetWidth(Spec.FrameWidth);
}

// The layout samples' data and the style sample's.
const char* const SampleCompanies[] = {"Kauai Dive Shoppe", "Unisco",
                                       "Sight Diver",       "Cayman Divers World",
                                       "Tom Sawyer Diving", "Blue Jack Aqua"};
// Paired with SampleCompanies by index, so both need the same order and length. BuildLayoutSample
// reads entries 0 to 5 of each.
const char* const SampleAddresses[] = {"4-976 Sugarloaf Hwy",   "PO Box Z-547",
                                       "1 Neptune Lane",        "PO Box 541",
                                       "632-1 Third Frydenhoj", "23-738 Paddington Lane"};

// Creates a memo of the kind the report needs, so that the callers can share one layout for plain
// and dot-matrix reports. The parent is given to the constructor before the unique name is asked
// for.
TvlxCustomMemoView* AddMemo(TvlxComponent* Parent, bool DotMatrix, Extended Left, Extended Top,
                            Extended Width, Extended Height, const QString& Text, const QString& Style)
{
  TvlxCustomMemoView* memo = DotMatrix ? static_cast<TvlxCustomMemoView*>(new TvlxDMPMemoView(Parent))
                                       : static_cast<TvlxCustomMemoView*>(new TvlxMemoView(Parent));
  memo->CreateUniqueName();
  memo->SetBounds(Left, Top, Width, Height);
  memo->SetText(Text);
  // Callers pass a style name whatever the kind of report; it is dropped here for dot-matrix
  // memos, which get no styles.
  if (!DotMatrix && !Style.isEmpty()) memo->SetStyle(Style);
  return memo;
}

// Works for a band class B that can be constructed from its page. Just the top and height are set,
// and several callers correct the height later, once they know how many rows the band holds.
template <class B>
B* AddBand(TvlxComponent* Page, Extended Top, Extended Height)
{
  auto* band = new B(Page);
  band->CreateUniqueName();
  band->SetTop(Top);
  band->SetHeight(Height);
  return band;
}

// Numbers stand right-aligned in their column.
bool IsNumberField(TvlxDBDataset* DataSet, const QString& Field)
{
  // Null is a normal input: vlxBuildWizardReport passes it for a dataset that is not a
  // TvlxDBDataset, and its columns then keep their default alignment.
  if (!DataSet) return false;
  switch (DataSet->FieldDataType(Field)) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// A data memo shows its field's values the way the field reads: numbers
// right-aligned, in the field's display format or, for fractions, with two
// decimals; dates and times as dates and times only.
void ShowValuesOf(TvlxCustomMemoView* Memo, TvlxDBDataset* DataSet, const QString& Field)
{
  if (!DataSet) return;
  if (IsNumberField(DataSet, Field)) Memo->SetHAlign(haRight);
  const TFieldType type = DataSet->FieldDataType(Field);
  QString format = DataSet->FieldDisplayFormat(Field);
  TvlxFormat* display = Memo->DisplayFormat();
  // Fractions and plain dates or times get a format in any case. The other types get one only if
  // the field brings its own: an integer field with the display format "0000" becomes fkNumeric
  // with "0000", while one without leaves the memo's format alone. Text fields are left alone even
  // with a format.
  switch (type) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      display->SetKind(fkNumeric);
      display->SetFormatStr(format.isEmpty() ? QStringLiteral("%2.2n") : format);
      break;
    case ftDate:
    case ftTime:
      display->SetKind(fkDateTime);
      display->SetFormatStr(!format.isEmpty() ? format
                            : type == ftDate  ? QStringLiteral("ddddd")
                                              : QStringLiteral("tt"));
      break;
    default:
      if (format.isEmpty() || type == ftString || type == ftWideString) break;
      display->SetKind(IsNumberField(DataSet, Field) ? fkNumeric : fkDateTime);
      display->SetFormatStr(format);
      break;
  }
}

// The sample's memos carry style names, so giving the report another set is enough to change their
// look; StyleLBClick relies on that and does not rebuild the sample. A null set leaves the present
// styles in place.
void StyleMemos(TvlxReport* Sample, TvlxStyles* Set)
{
  if (!Set) return;
  Sample->SetStyles(Set);
}

// Empties a sample report and gives it one page.
TvlxReportPage* NewSamplePage(TvlxReport* Sample)
{
  // Clearing first lets the samples be rebuilt any number of times. There is no data page here, so
  // the report page is Pages(0), where PaintSample looks for it, and not Pages(1) as in the user's
  // report.
  Sample->Clear();
  auto* page = new TvlxReportPage(Sample);
  page->SetName(QStringLiteral("Page1"));
  return page;
}

// The memos of a sample page, by their style names.
struct TSampleMemos {
  // Borrowed from the sample report: the pointer is good until the next NewSamplePage on that
  // report clears it, so a TSampleMemos should not be kept beyond one build.
  TvlxReportPage* Page;

  TvlxCustomMemoView* operator()(Extended Left, Extended Top, Extended Width, Extended Height,
                                 const QString& Text, const char* Style) const
  {
    return AddMemo(Page, false, Left, Top, Width, Height, Text, QLatin1String(Style));
  }
  // The title at the top, centred both ways.
  void Title(Extended Width, Extended Height, const QString& Text) const
  {
    TvlxCustomMemoView* title = (*this)(0, 0, Width, Height, Text, "Title");
    title->SetHAlign(haCenter);
    title->SetVAlign(vaCenter);
  }
};

}  // namespace

// Replaces the content of Sheet by the sets of the table below, in table order, which is also the
// order a user sees if the sheet's list is shown.
void vlxBuiltInWizardStyleSheet(TvlxStyleSheet& Sheet)
{
  Sheet.Clear();
  const TvlxFrameTypes none{}, bottom{ftBottom}, top{ftTop};
  struct SetSpec {
    // The six style names are a contract with the rest of the code: vlxBuildWizardReport looks up
    // "Header" and "Data" to measure columns, and the memos refer to all six by name. A set with a
    // renamed style would leave those memos without their look.
    const char* Name;
    StyleSpec Styles[6];
  };
  const SetSpec sets[] = {
      {"Velmora",
       {{"Title", TColor(8421504), TColor(16777215), -16, true, none, 0},
        {"Header", NoColor, TColor(128), 0, true, none, 0},
        {"Group header", TColor(16053492), TColor(128), 0, true, none, 0},
        {"Data", NoColor, NoColor, 0, false, none, 0},
        {"Group footer", NoColor, NoColor, 0, true, none, 0},
        {"Header line", NoColor, NoColor, 0, false, bottom, 2}}},
      {"Standard",
       {{"Title", NoColor, NoColor, -16, true, none, 0},
        {"Header", NoColor, NoColor, 0, true, none, 0},
        {"Group header", NoColor, NoColor, 0, false, bottom, 0},
        {"Data", NoColor, NoColor, 0, false, none, 0},
        {"Group footer", NoColor, NoColor, 0, false, top, 0},
        {"Header line", NoColor, NoColor, 0, false, bottom, 2}}},
      {"Soft gray",
       {{"Title", TColor(14211288), NoColor, -16, true, none, 0},
        {"Header", TColor(15790320), NoColor, 0, true, none, 0},
        {"Group header", TColor(15790320), NoColor, 0, true, none, 0},
        {"Data", NoColor, NoColor, 0, false, none, 0},
        {"Group footer", NoColor, NoColor, 0, false, top, 0},
        {"Header line", NoColor, NoColor, 0, false, none, 2}}},
      {"Corporate",
       {{"Title", TColor(0), TColor(16777215), -16, true, none, 0},
        {"Header", TColor(0), TColor(16777215), 0, true, none, 0},
        {"Group header", TColor(52479), NoColor, 0, true, none, 0},
        {"Data", NoColor, NoColor, 0, false, none, 0},
        {"Group footer", NoColor, NoColor, 0, true, none, 0},
        {"Header line", NoColor, NoColor, 0, false, none, 2}}},
  };
  for (const SetSpec& spec : sets) {
    TvlxStyles* set = Sheet.Add();
    set->SetName(QString::fromLatin1(spec.Name));
    for (const StyleSpec& style : spec.Styles)
      AddStyle(set, style);
  }
}

// A wizstyle.xml beside the executable takes the place of the built-in sets; the two are not
// merged, so such a file has to bring every set it wants to offer.
void vlxLoadWizardStyleSheet(TvlxStyleSheet& Sheet)
{
  const QString file = IncludeTrailingPathDelimiter(ExecutableFolder()) + QStringLiteral("wizstyle.xml");
  if (QFileInfo::exists(file)) {
    Sheet.LoadFromFile(file);
    return;
  }
  vlxBuiltInWizardStyleSheet(Sheet);
}

// Gives the report the two pages vlxBuildWizardReport builds on. The order of creation matters:
// the data page comes first, which makes the report page Pages(1).
void vlxWizardNewReport(TvlxReport* Report, bool DotMatrix)
{
  Report->Clear();
  auto* data = new TvlxDataPage(Report);
  data->SetName(QStringLiteral("Data"));
  TvlxReportPage* page = DotMatrix ? new TvlxDMPPage(Report) : new TvlxReportPage(Report);
  page->SetName(QStringLiteral("Page1"));
  page->SetDefaults();
}

// Fills the page from top to bottom; y0 is the running top that keeps the header and data bands in
// the order they are added. Group footers run the other way: the first group's stands at 1000, the
// second's at 970, so that the innermost group closes first. The report must come fresh from
// vlxWizardNewReport, since existing bands are not removed.
void vlxBuildWizardReport(TvlxReport* Report, const TvlxWizardChoice& Choice)
{
  const bool dmp = Choice.DotMatrix;
  TvlxCustomDBDataSet* ds = Choice.DataSet;
  // 1. The report's one dataset.
  Report->SetFileName(QString());
  Report->SetDotMatrixReport(dmp);
  Report->DataSets()->Clear();
  if (ds) Report->DataSets()->Add(ds);
  // A group header prints wherever its value changes: the records come
  // ordered by the group fields, or each group would be split up.
  auto* dbDataset = dynamic_cast<TvlxDBDataset*>(ds);
  // Datasets of another class give null here: their records are not reordered, and their columns
  // get neither right alignment nor a display format.
  if (dbDataset && !Choice.Groups.isEmpty()) dbDataset->OrderBy(Choice.Groups);

  // 2. The page and its printable width in pixels.
  auto* page = static_cast<TvlxReportPage*>(Report->Pages(1));
  page->SetOrientation(Choice.Landscape ? poLandscape : poPortrait);
  // Read after the orientation is set, so that it is the width of the page as turned. Paper 210 mm
  // wide with margins of 10 mm gives 190 * 96 / 25.4, about 718 pixels.
  const Extended pw = (page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * 96 / MmPerInch;

  // 3. The columns: the chosen fields that are not groups.
  QStringList columns;
  // Fields keep the user's order, less the groups: fields A, B, C with group B leave the columns A
  // and C, as B is printed in its group header.
  for (const QString& field : Choice.Fields)
    if (!Choice.Groups.contains(field)) columns.append(field);
  const QString dsName = ds ? ds->UserName() : QString();
  // These two memos belong to no page; they serve just to measure text and are freed on return.
  // The chosen styles are applied to them first, because a bold header font needs wider columns
  // than a plain one.
  std::unique_ptr<TvlxCustomMemoView, TObjectFree> header(
      dmp ? static_cast<TvlxCustomMemoView*>(new TvlxDMPMemoView(nullptr)) : new TvlxMemoView(nullptr));
  std::unique_ptr<TvlxCustomMemoView, TObjectFree> data(
      dmp ? static_cast<TvlxCustomMemoView*>(new TvlxDMPMemoView(nullptr)) : new TvlxMemoView(nullptr));
  if (!dmp && Choice.Style) {
    header->ApplyStyle(Choice.Style->Find(QStringLiteral("Header")));
    data->ApplyStyle(Choice.Style->Find(QStringLiteral("Data")));
  }
  QList<Extended> hw, dw, w;
  Extended sw = 0, sh = 0, mh = 0;
  for (const QString& field : columns) {
    header->SetText(field);
    data->SetText(QString(ds ? std::max(0, ds->DisplayWidth(field)) : 0, QLatin1Char('0')));
    hw.append(header->CalcWidth());
    dw.append(data->CalcWidth());
    // A column is as wide as the wider of caption and data. Beside the total sw, the loop keeps
    // the sum of the captions (sh), which decides how columns shrink, and the widest caption (mh),
    // which sets the caption column of the columnar layout.
    w.append(std::max(hw.last(), dw.last()));
    sw += w.last();
    sh += hw.last();
    mh = std::max(mh, hw.last());
  }

  // 4. Fit to the printable width.
  if (Choice.FitWidth && sw > pw) {
    // If the captions alone are too wide, the data widths are ignored and the captions shrink in
    // proportion: captions of 400 and 600 on 700 pixels become 280 and 420.
    if (sh > pw) {
      for (int i = 0; i < w.size(); ++i)
        w[i] = hw[i] * pw / sh;
    } else {
      // The widest columns give way first, down to a common width C, so
      // that a long text column does not squeeze numbers and dates narrower
      // than their values; none goes below its caption.
      const auto fitted = [&](int i, Extended C) { return std::max(hw[i], std::min(w[i], C)); };
      // low = 0 is a limit that fits, since every column then has its caption width and sh <= pw;
      // high, the widest column, leaves the widths as they are and is known not to fit. With a
      // positive page width, sw > pw also means there is at least one column for max_element to
      // find.
      Extended low = 0, high = *std::max_element(w.begin(), w.end());
      // Halves the interval between a limit that fits and one that does not; the sum never falls
      // as C grows, so one crossing point is enough. Widths 60, 100 and 400 with captions 40, 50
      // and 60 on 300 pixels settle at C = 140, giving 60, 100 and 140. The result is taken from
      // low, the side that fits.
      for (int step = 0; step < 60; ++step) {
        const Extended c = (low + high) / 2;
        Extended sum = 0;
        for (int i = 0; i < w.size(); ++i)
          sum += fitted(i, c);
        (sum > pw ? high : low) = c;
      }
      for (int i = 0; i < w.size(); ++i)
        w[i] = fitted(i, low);
    }
  }

  // 5. The title.
  auto* title = AddBand<TvlxReportTitle>(page, 0, 0.7 * Cm);
  TvlxCustomMemoView* titleMemo =
      AddMemo(title, dmp, 0, 0, 0, 0.6 * Cm, QStringLiteral("Report"), QStringLiteral("Title"));
  titleMemo->SetAlign(baWidth);
  titleMemo->SetHAlign(haCenter);
  titleMemo->SetVAlign(vaCenter);
  // Clears the title band, which is 0.7 * 37.7953 = 26.5 pixels high. The same step of 30 follows
  // each group header, which has the same height.
  Extended y0 = 30;

  // 6. The captions (tabular layout).
  if (Choice.Tabular) {
    auto* pageHeader = AddBand<TvlxPageHeader>(page, y0, 0.7 * Cm);
    // Added before the captions, so it comes first among the band's objects. Its height is
    // provisional until the number of caption rows is known.
    TvlxCustomMemoView* line =
        AddMemo(pageHeader, dmp, 0, 0, pw, 0.6 * Cm, QString(), QStringLiteral("Header line"));
    Extended x = 0, y = 0;
    for (int i = 0; i < columns.size(); ++i) {
      // Starts a new row when the column would pass the right edge. The extra pixel absorbs
      // rounding from the fitting step, which aims at exactly pw. The test x > 0 keeps a column
      // wider than the page from leaving an empty row above it. The data band uses the same test
      // on the same widths, so captions and values break at the same columns.
      if (x + w[i] > pw + 1 && x > 0) {
        x = 0;
        y += 0.6 * Cm;
      }
      TvlxCustomMemoView* caption =
          AddMemo(pageHeader, dmp, x, y, w[i], 0.6 * Cm, columns[i], QStringLiteral("Header"));
      if (IsNumberField(dbDataset, columns[i])) caption->SetHAlign(haRight);
      x += w[i];
    }
    // y is the top of the last row, so one row gives 22.7 pixels and two rows give 45.4.
    pageHeader->SetHeight(y + 0.6 * Cm);
    // The line memo follows the full height of a wrapped header, so that its frame lies below the
    // last row. A dot-matrix report does not keep it, as it has no "Header line" style to draw.
    if (dmp)
      line->Free();
    else
      line->SetHeight(pageHeader->Height());
    y0 += pageHeader->Height();
  }

  // 7. The group headers.
  for (const QString& group : Choice.Groups) {
    auto* band = AddBand<TvlxGroupHeader>(page, y0, 0.7 * Cm);
    // The band's condition is the quoted field of the dataset, for example Customers."Country";
    // the quotes allow field names with blanks.
    band->SetCondition(dsName + QStringLiteral(".\"") + group + QLatin1Char('"'));
    y0 += 30;
    TvlxCustomMemoView* memo =
        AddMemo(band, dmp, 0, 0, 0, 0.6 * Cm, QString(), QStringLiteral("Group header"));
    memo->SetAlign(baWidth);
    memo->SetVAlign(vaCenter);
    memo->SetDataSet(ds);
    memo->SetDataField(group);
  }

  // 8. The master data band.
  auto* master = AddBand<TvlxMasterData>(page, y0, 0.5 * Cm);
  master->SetDataSet(ds);
  y0 += 30;
  Extended x = 0, y = 0;
  for (int i = 0; i < columns.size(); ++i) {
    // One row per field: the caption in a column as wide as the widest caption, a gap of half a
    // centimetre, then the value in its own data width. The fitted widths w are not used here, so
    // FitWidth has no effect on this layout.
    if (!Choice.Tabular) {
      AddMemo(master, dmp, 0, y, mh, 0.5 * Cm, columns[i], QStringLiteral("Header"));
      TvlxCustomMemoView* memo =
          AddMemo(master, dmp, mh + 0.5 * Cm, y, dw[i], 0.5 * Cm, QString(), QStringLiteral("Data"));
      memo->SetDataSet(ds);
      memo->SetDataField(columns[i]);
      ShowValuesOf(memo, dbDataset, columns[i]);
      y += 0.5 * Cm;
      continue;
    }
    if (x + w[i] > pw + 1 && x > 0) {
      x = 0;
      y += 0.5 * Cm;
    }
    TvlxCustomMemoView* memo = AddMemo(master, dmp, x, y, w[i], 0.5 * Cm, QString(), QStringLiteral("Data"));
    memo->SetDataSet(ds);
    memo->SetDataField(columns[i]);
    ShowValuesOf(memo, dbDataset, columns[i]);
    x += w[i];
  }
  // In the tabular layout y is the top of the last row, so this adds that row's height. In the
  // columnar layout y is already past the last field, so the same sum leaves a blank row between
  // records: three fields give a band of 2 cm, not 1.5.
  master->SetHeight(y + 0.5 * Cm);
  y0 += master->Height();

  // 9. The group footers.
  for (int i = 0; i < Choice.Groups.size(); ++i)
    AddBand<TvlxGroupFooter>(page, 1000 - 30 * i, 0.7 * Cm);

  // 10. The page footer.
  auto* footer = AddBand<TvlxPageFooter>(page, 1000, 0.7 * Cm);
  // A memo without text, one pixel high, whose top frame is the line above the footer's texts.
  TvlxCustomMemoView* rule = AddMemo(footer, dmp, 0, 0, 0, 1, QString(), QString());
  rule->SetAlign(baWidth);
  rule->Frame()->SetTyp({ftTop});
  rule->Frame()->SetWidth(2);
  // Created with width 0, since the width follows from the text once AutoWidth is on.
  AddMemo(footer, dmp, 0, 1, 0, 0.6 * Cm, QStringLiteral("[Date] [Time #Ttt]"), QString())
      ->SetAutoWidth(true);
  TvlxCustomMemoView* pageNo =
      AddMemo(footer, dmp, 100, 1, 2 * Cm, 0.6 * Cm, QStringLiteral("Page [Page#]"), QString());
  pageNo->SetAlign(baRight);
  pageNo->SetHAlign(haRight);

  // 11. The styles.
  if (!dmp && Choice.Style) Report->SetStyles(Choice.Style);
}

// ---- the dialog ---------------------------------------------------------------------

TvlxStdWizardForm::TvlxStdWizardForm(TComponent* AOwner, TvlxCustomDesigner* ADesigner, TvlxReport* AReport,
                                     bool ADotMatrix)
    : TForm(AOwner),
      FDesigner(ADesigner),
      FReport(AReport),
      FDotMatrix(ADotMatrix),
      FStyleReport(new TvlxReport(nullptr)),
      FLayoutReport(new TvlxReport(nullptr)),
      FStyleSheet(std::make_unique<TvlxStyleSheet>())
{
  // Lets the form see keys before the focused control does, so that KeyDown catches F1 wherever
  // the focus is.
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(5600));
  SetClientWidth(443);
  SetClientHeight(317);

  StepL = vlxPlaceControl<TLabel>(this, this, 8, 6, 427, 16);
  Pages = vlxPlaceControl<TPageControl>(this, this, 8, 24, 427, 250);
  // AddTab needs Pages to exist. The order of these calls fixes the page indexes, and
  // UpdateButtons derives the step text from the index. The style tab stays last so that taking it
  // away for dot-matrix reports shifts no other page.
  DataTab = AddTab(5601);
  FieldsTab = AddTab(5602);
  GroupsTab = AddTab(5603);
  LayoutTab = AddTab(5604);
  StyleTab = AddTab(5605);

  DatasetsCB = vlxPlaceControl<TComboBox>(this, DataTab, 8, 12, 240, 21);
  DatasetsCB->SetStyle(csDropDownList);
  DatasetsCB->SetOnChange(TNotifyEvent(this, &TvlxStdWizardForm::DatasetsCBClick));
  NewTableB = AddButton(DataTab, 8, 44, 110, 5630, &TvlxStdWizardForm::NewTableBClick);
  NewQueryB = AddButton(DataTab, 124, 44, 110, 5631, &TvlxStdWizardForm::NewQueryBClick);

  vlxPlaceControl<TLabel>(this, FieldsTab, 8, 4, 150, 16, 5618);
  vlxPlaceControl<TLabel>(this, FieldsTab, 252, 4, 150, 16, 5617);
  FieldsLB = vlxPlaceControl<TListBox>(this, FieldsTab, 8, 22, 150, 196);
  FieldsLB->SetMultiSelect(true);
  // The order of this list is the order of the report's columns; the up and down buttons change
  // it.
  SelectedFieldsLB = vlxPlaceControl<TListBox>(this, FieldsTab, 252, 22, 150, 196);
  SelectedFieldsLB->SetMultiSelect(true);
  AddFieldB = AddButton(FieldsTab, 164, 22, 82, 5611, &TvlxStdWizardForm::AddFieldBClick);
  AddAllFieldsB = AddButton(FieldsTab, 164, 52, 82, 5612, &TvlxStdWizardForm::AddAllFieldsBClick);
  RemoveFieldB = AddButton(FieldsTab, 164, 82, 82, 5613, &TvlxStdWizardForm::RemoveFieldBClick);
  RemoveAllFieldsB = AddButton(FieldsTab, 164, 112, 82, 5614, &TvlxStdWizardForm::RemoveAllFieldsBClick);
  FieldUpB = AddButton(FieldsTab, 164, 160, 40, 0, &TvlxStdWizardForm::FieldUpBClick);
  FieldUpB->SetCaption(QStringLiteral("\u2191"));
  FieldDownB = AddButton(FieldsTab, 206, 160, 40, 0, &TvlxStdWizardForm::FieldDownBClick);
  FieldDownB->SetCaption(QStringLiteral("\u2193"));

  vlxPlaceControl<TLabel>(this, GroupsTab, 8, 4, 150, 16, 5618);
  vlxPlaceControl<TLabel>(this, GroupsTab, 252, 4, 150, 16, 5619);
  AvailableFieldsLB = vlxPlaceControl<TListBox>(this, GroupsTab, 8, 22, 150, 196);
  GroupsLB = vlxPlaceControl<TListBox>(this, GroupsTab, 252, 22, 150, 196);
  AddGroupB = AddButton(GroupsTab, 164, 22, 82, 5615, &TvlxStdWizardForm::AddGroupBClick);
  RemoveGroupB = AddButton(GroupsTab, 164, 52, 82, 5616, &TvlxStdWizardForm::RemoveGroupBClick);
  GroupUpB = AddButton(GroupsTab, 164, 160, 40, 0, &TvlxStdWizardForm::GroupUpBClick);
  GroupUpB->SetCaption(QStringLiteral("\u2191"));
  GroupDownB = AddButton(GroupsTab, 206, 160, 40, 0, &TvlxStdWizardForm::GroupDownBClick);
  GroupDownB->SetCaption(QStringLiteral("\u2193"));

  auto* orientation = vlxPlaceControl<TGroupBox>(this, LayoutTab, 8, 4, 150, 96, 5620);
  PortraitRB = vlxPlaceControl<TRadioButton>(this, orientation, 8, 20, 90, 18, 5622);
  // Checked before the handler is attached, because OrientationClick uses the landscape button and
  // both images, which are created further down. The tabular button below follows the same order
  // for LayoutClick and its paint box.
  PortraitRB->SetChecked(true);
  PortraitRB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::OrientationClick));
  LandscapeRB = vlxPlaceControl<TRadioButton>(this, orientation, 8, 44, 90, 18, 5623);
  LandscapeRB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::OrientationClick));
  PortraitImg = vlxPlaceControl<TPaintBox>(this, orientation, 104, 24, 32, 40);
  PortraitImg->SetOnPaint(TNotifyEvent(this, &TvlxStdWizardForm::OrientationPaint));
  LandscapeImg = vlxPlaceControl<TPaintBox>(this, orientation, 100, 28, 40, 32);
  LandscapeImg->SetOnPaint(TNotifyEvent(this, &TvlxStdWizardForm::OrientationPaint));
  LandscapeImg->SetVisible(false);
  auto* layout = vlxPlaceControl<TGroupBox>(this, LayoutTab, 8, 104, 150, 72, 5621);
  TabularRB = vlxPlaceControl<TRadioButton>(this, layout, 8, 20, 130, 18, 5624);
  TabularRB->SetChecked(true);
  TabularRB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::LayoutClick));
  ColumnarRB = vlxPlaceControl<TRadioButton>(this, layout, 8, 44, 130, 18, 5625);
  ColumnarRB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::LayoutClick));
  FitWidthCB = vlxPlaceControl<TCheckBox>(this, LayoutTab, 8, 184, 150, 18, 5626);
  FitWidthCB->SetChecked(true);
  LayoutPB = vlxPlaceControl<TPaintBox>(this, LayoutTab, 166, 8, 248, 210);
  LayoutPB->SetOnPaint(TNotifyEvent(this, &TvlxStdWizardForm::LayoutPBPaint));

  StyleLB = vlxPlaceControl<TListBox>(this, StyleTab, 8, 8, 150, 210);
  StyleLB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::StyleLBClick));
  StylePB = vlxPlaceControl<TPaintBox>(this, StyleTab, 166, 8, 248, 210);
  StylePB->SetOnPaint(TNotifyEvent(this, &TvlxStdWizardForm::StylePBPaint));

  BackB = vlxPlaceControl<TButton>(this, this, 110, 284, 75, 25, 5627);
  BackB->SetEnabled(false);
  BackB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::BackBClick));
  NextB = vlxPlaceControl<TButton>(this, this, 191, 284, 75, 25, 5628);
  NextB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::NextBClick));
  FinishB = vlxPlaceControl<TButton>(this, this, 272, 284, 75, 25, 5629);
  // Enter finishes from whichever page is open; pages the user did not visit count with their
  // initial settings.
  FinishB->SetDefault(true);
  FinishB->SetOnClick(TNotifyEvent(this, &TvlxStdWizardForm::FinishBClick));
  CancelB = vlxPlaceControl<TButton>(this, this, 360, 284, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // Only now: adding the tabs changes the page.
  Pages->SetOnChange(TNotifyEvent(this, &TvlxStdWizardForm::PagesChange));
  // Has to be loaded before the form is shown, as DoShow fills the style list and builds both
  // samples from it.
  vlxLoadWizardStyleSheet(*FStyleSheet);
  vlxMirrorControls({this, DataTab, FieldsTab, GroupsTab, LayoutTab, StyleTab, orientation, layout});
}

void TvlxStdWizardForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

TvlxStdWizardForm::~TvlxStdWizardForm() = default;

TTabSheet* TvlxStdWizardForm::AddTab(int TextId)
{
  auto* tab = new TTabSheet(this);
  tab->SetPageControl(Pages);
  tab->SetCaption(vlxTextById(TextId));
  return tab;
}

TButton* TvlxStdWizardForm::AddButton(TWinControl* Parent, int Left, int Top, int Width, int TextId,
                                      void (TvlxStdWizardForm::*Click)(TObject*))
{
  auto* button = vlxPlaceControl<TButton>(this, Parent, Left, Top, Width, 25, TextId);
  button->SetOnClick(TNotifyEvent(this, Click));
  return button;
}

void TvlxStdWizardForm::DoShow()
{
  // 1. A new report with its two pages; the open one is kept until Finish,
  // so that Cancel gives it back as it was.
  auto* form = dynamic_cast<TvlxDesignerForm*>(FDesigner);
  if (form) {
    // Copies the code window's text into the report before the snapshot is taken, so that Cancel
    // also brings back script edits that were still just in the editor.
    TStringList code;
    code.SetText(form->CodeWindow()->Lines()->Text());
    FReport->SetScriptText(&code);
  }
  FBefore = std::make_unique<TvlxReportSnapshot>(FReport);
  // The inner block limits reload: the designer shows the emptied report at the block's end, also
  // if an exception leaves it, and before the datasets are listed.
  if (FDesigner) FDesigner->Lock();
  {
    const TFinally reload([&] { ShowReport(); });
    vlxWizardNewReport(FReport, FDotMatrix);
    if (form) form->SetReportDefaults();
  }
  // 2. The database datasets.
  FillDatasets();
  // 3. The style sets and the samples.
  FStyleSheet->GetList(*StyleLB->Items());
  // Selected before BuildStyleSample runs, which reads the list's index to choose the styles.
  if (StyleLB->Count() > 0) StyleLB->SetItemIndex(0);
  BuildStyleSample();
  BuildLayoutSample();
  // 4. No styles for dot-matrix reports.
  if (FDotMatrix) StyleTab->SetPageControl(nullptr);
  Pages->SetActivePageIndex(0);
  UpdateButtons();
  TForm::DoShow();
}

// FBefore tells how the dialog ended: Finish has reset it and the new report stays, while any
// other way of closing finds it set and restores the old report.
void TvlxStdWizardForm::DoHide()
{
  TForm::DoHide();
  if (!FBefore) return;
  if (FDesigner) FDesigner->Lock();
  const TFinally reload([&] { ShowReport(); });
  // Moved into a local so that a second hide finds nothing to restore. Locals are destroyed in
  // reverse order, so the snapshot is gone and the report restored by the time reload shows it.
  const std::unique_ptr<TvlxReportSnapshot> before = std::move(FBefore);
  before->Restore();
}

// The designer form has its own way to show a rebuilt report; other designers just reload it, and
// without a designer nothing happens.
void TvlxStdWizardForm::ShowReport()
{
  if (auto* form = dynamic_cast<TvlxDesignerForm*>(FDesigner))
    form->ShowRebuiltReport();
  else if (FDesigner)
    FDesigner->ReloadReport();
}

void TvlxStdWizardForm::FillDatasets()
{
  TStringList all;
  FReport->GetActiveDataSetList(all);
  TStringList list;
  list.SetSorted(true);
  // Lets through just the datasets the report can be built on. Choice() casts the list's objects
  // to TvlxCustomDBDataSet without a check and depends on this filter.
  for (int i = 0; i < all.Count(); ++i)
    if (dynamic_cast<TvlxCustomDBDataSet*>(all.Objects(i))) list.AddObject(all.Strings(i), all.Objects(i));
  DatasetsCB->Items()->Assign(&list);
  DatasetsCB->SetItemIndex(list.Count() > 0 ? 0 : -1);
  ListFields();
}

// Starts the field choice afresh for the selected dataset: all its fields become available, and
// the chosen fields and groups are emptied. Picking another dataset therefore discards the user's
// earlier choices.
void TvlxStdWizardForm::ListFields()
{
  FieldsLB->Clear();
  SelectedFieldsLB->Clear();
  const int index = DatasetsCB->ItemIndex();
  if (index >= 0) {
    auto* ds = static_cast<TvlxDataSet*>(DatasetsCB->Items()->Objects(index));
    TStringList fields;
    ds->GetFieldList(fields);
    // A dataset that was never opened learns its fields from the database.
    auto* db = dynamic_cast<TvlxDBDataset*>(ds);
    if (fields.Count() == 0 && db && db->GetDataSet()) {
      // A failure to read the field definitions is shown to the user and leaves the list empty;
      // the dialog goes on, so another dataset can be picked.
      try {
        db->GetDataSet()->FieldDefs().Update();
      } catch (const Exception& e) {
        MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
      }
      ds->GetFieldList(fields);
    }
    FieldsLB->Items()->Assign(&fields);
    if (FieldsLB->Count() > 0) FieldsLB->SetSelected(0, true);
  }
  ChosenFieldsChanged();
}

// Keeps the groups a subset of the chosen fields: after a change of those, the available list is a
// fresh copy of them and the groups start empty. Grouping moves a name between these two lists and
// leaves SelectedFieldsLB alone, which is why vlxBuildWizardReport takes the groups out of the
// columns itself.
void TvlxStdWizardForm::ChosenFieldsChanged()
{
  AvailableFieldsLB->Items()->Assign(SelectedFieldsLB->Items());
  GroupsLB->Clear();
}

// Reads the choice straight from the controls. The dataset and style are borrowed pointers; the
// style belongs to FStyleSheet, so the result must be used while the form is alive.
TvlxWizardChoice TvlxStdWizardForm::Choice() const
{
  TvlxWizardChoice choice;
  const int index = DatasetsCB->ItemIndex();
  if (index >= 0) choice.DataSet = static_cast<TvlxCustomDBDataSet*>(DatasetsCB->Items()->Objects(index));
  for (int i = 0; i < SelectedFieldsLB->Count(); ++i)
    choice.Fields.append(SelectedFieldsLB->Items()->Strings(i));
  for (int i = 0; i < GroupsLB->Count(); ++i)
    choice.Groups.append(GroupsLB->Items()->Strings(i));
  choice.Landscape = LandscapeRB->Checked();
  choice.Tabular = TabularRB->Checked();
  choice.FitWidth = FitWidthCB->Checked();
  choice.DotMatrix = FDotMatrix;
  const int style = StyleLB->ItemIndex();
  // The style list was filled from FStyleSheet, so an index in one is an index in the other;
  // sorting the list box would break that.
  if (!FDotMatrix && style >= 0) choice.Style = FStyleSheet->GetItem(style);
  return choice;
}

void TvlxStdWizardForm::UpdateButtons()
{
  const int index = Pages->ActivePageIndex();
  BackB->SetEnabled(index > 0);
  NextB->SetEnabled(index < Pages->PageCount() - 1);
  // Step texts follow each other from 5606 in page order: the groups page, index 2, takes 5608. An
  // index of -1, no active page, is read as the first page.
  StepL->SetCaption(vlxTextById(5606 + std::max(index, 0)));
  // Gives the group list a selection on arrival, since the Add button does nothing without one.
  if (Pages->ActivePage() == GroupsTab && AvailableFieldsLB->Count() > 0 &&
      AvailableFieldsLB->ItemIndex() < 0)
    AvailableFieldsLB->SetItemIndex(0);
}

void TvlxStdWizardForm::PagesChange(TObject*)
{
  UpdateButtons();
}

void TvlxStdWizardForm::BackBClick(TObject*)
{
  Pages->SetActivePageIndex(std::max(Pages->ActivePageIndex() - 1, 0));
  UpdateButtons();
}

void TvlxStdWizardForm::NextBClick(TObject*)
{
  Pages->SetActivePageIndex(std::min(Pages->ActivePageIndex() + 1, Pages->PageCount() - 1));
  UpdateButtons();
}

void TvlxStdWizardForm::DatasetsCBClick(TObject*)
{
  ListFields();
}

// Moves the selected entries in list order to the end of To, then selects a neighbour so that the
// button can be pressed again. With A, B, C, D and B and D selected, To receives B and D, first is
// 1, and C, now at index 1, becomes selected.
void TvlxStdWizardForm::MoveSelected(TListBox* From, TListBox* To)
{
  int first = -1;
  for (int i = 0; i < From->Count();) {
    if (!From->Selected(i)) {
      ++i;
      continue;
    }
    if (first < 0) first = i;
    To->Items()->Add(From->Items()->Strings(i));
    // The next entry slides into index i, so i is advanced only for entries that stay.
    From->Items()->Delete(i);
  }
  if (first < 0) return;
  From->ClearSelection();
  if (From->Count() > 0) {
    const int select = std::min(first, From->Count() - 1);
    From->SetItemIndex(select);
    From->SetSelected(select, true);
  }
}

// Moves the focused entry by Delta places; at either end, or with no entry focused, nothing
// happens. The entry stays selected, so repeated clicks carry it along.
void TvlxStdWizardForm::Exchange(TListBox* List, int Delta)
{
  const int index = List->ItemIndex();
  const int other = index + Delta;
  if (index < 0 || other < 0 || other >= List->Count()) return;
  List->Items()->Exchange(index, other);
  List->ClearSelection();
  List->SetItemIndex(other);
  // In a multi-select list the item index is just the focus, so the selection has to be set as
  // well.
  if (List->MultiSelect()) List->SetSelected(other, true);
}

void TvlxStdWizardForm::AddFieldBClick(TObject*)
{
  MoveSelected(FieldsLB, SelectedFieldsLB);
  ChosenFieldsChanged();
}

void TvlxStdWizardForm::AddAllFieldsBClick(TObject*)
{
  // Brings back fields chosen before, so that the full list is added in the dataset's own order
  // and an earlier arrangement is not kept.
  ListFields();
  for (int i = 0; i < FieldsLB->Count(); ++i)
    FieldsLB->SetSelected(i, true);
  AddFieldBClick(nullptr);
}

void TvlxStdWizardForm::RemoveFieldBClick(TObject*)
{
  MoveSelected(SelectedFieldsLB, FieldsLB);
  ChosenFieldsChanged();
}

void TvlxStdWizardForm::RemoveAllFieldsBClick(TObject*)
{
  // Listing the fields again empties the chosen ones and the groups along the way.
  ListFields();
}

void TvlxStdWizardForm::FieldUpBClick(TObject*)
{
  Exchange(SelectedFieldsLB, -1);
  // A mere change of order empties the groups too, so that the available list follows the new
  // order.
  ChosenFieldsChanged();
}

void TvlxStdWizardForm::FieldDownBClick(TObject*)
{
  Exchange(SelectedFieldsLB, 1);
  ChosenFieldsChanged();
}

// The order of GroupsLB is the nesting of the groups: the first is the outermost and the first
// sort key. Removing the last of three entries, index 2, selects index 1 of the two left.
void TvlxStdWizardForm::AddGroupBClick(TObject*)
{
  const int index = AvailableFieldsLB->ItemIndex();
  if (index < 0) return;
  GroupsLB->Items()->Add(AvailableFieldsLB->Items()->Strings(index));
  AvailableFieldsLB->Items()->Delete(index);
  if (AvailableFieldsLB->Count() > 0)
    AvailableFieldsLB->SetItemIndex(std::min(index, AvailableFieldsLB->Count() - 1));
}

void TvlxStdWizardForm::RemoveGroupBClick(TObject*)
{
  const int index = GroupsLB->ItemIndex();
  if (index < 0) return;
  // The field goes to the end of the available list, not back to its former place.
  AvailableFieldsLB->Items()->Add(GroupsLB->Items()->Strings(index));
  GroupsLB->Items()->Delete(index);
  if (GroupsLB->Count() > 0) GroupsLB->SetItemIndex(std::min(index, GroupsLB->Count() - 1));
}

void TvlxStdWizardForm::GroupUpBClick(TObject*)
{
  Exchange(GroupsLB, -1);
}

void TvlxStdWizardForm::GroupDownBClick(TObject*)
{
  Exchange(GroupsLB, 1);
}

// Finds the wizard by class name, so this code needs no declaration of it. Without the class, or
// with a class that is not in the wizard registry, the button does nothing.
void TvlxStdWizardForm::RunDatabaseWizard(const char* ClassName)
{
  const TClass wizardClass = GetClass(QLatin1String(ClassName));
  if (!wizardClass) return;
  bool registered = false;
  for (int i = 0; i < vlxWizardRegistry()->Count(); ++i)
    registered = registered || vlxWizardRegistry()->GetItem(i)->ClassRef == wizardClass;
  if (!registered) return;
  // Emptied first so that, after the wizard has run, entry 0 can be taken as the dataset it added.
  FReport->DataSets()->Clear();
  std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
      static_cast<TvlxCustomWizard*>(wizardClass->Create(FDesigner)));
  if (!wizard->Execute()) return;
  TvlxDataSet* added =
      FReport->DataSets()->Count() > 0 ? FReport->DataSets()->GetItem(0)->DataSet() : nullptr;
  FillDatasets();
  const int index = DatasetsCB->Items()->IndexOfObject(added);
  if (index >= 0) {
    DatasetsCB->SetItemIndex(index);
    ListFields();
  }
  // The list served just to find the new dataset; vlxBuildWizardReport enters the one finally
  // chosen.
  FReport->DataSets()->Clear();
  ShowReport();
}

void TvlxStdWizardForm::NewTableBClick(TObject*)
{
  RunDatabaseWizard("TvlxDBTableWizard");
}

void TvlxStdWizardForm::NewQueryBClick(TObject*)
{
  RunDatabaseWizard("TvlxDBQueryWizard");
}

// If building the report throws, FBefore is still set and hiding the dialog restores the old
// report. It is therefore dropped after the build and before the modal result closes the form.
void TvlxStdWizardForm::FinishBClick(TObject*)
{
  if (FDesigner) FDesigner->Lock();
  {
    const TFinally reload([&] { ShowReport(); });
    vlxBuildWizardReport(FReport, Choice());
  }
  // The caller records the new report as one undo step.
  FBefore.reset();
  SetModalResult(mrOk);
}

// ---- the samples ----------------------------------------------------------------------

void TvlxStdWizardForm::BuildStyleSample()
{
  // Built once per showing with fixed positions; choosing a style afterwards swaps just the style
  // set. The three data rows agree with the footer's "Count: 3".
  TvlxReport* sample = FStyleReport.get();
  const TSampleMemos memo{NewSamplePage(sample)};
  memo.Title(439.65337, 26, QStringLiteral("Customers"));
  memo(0, 36, 253, 20, QString(), "Header line");
  memo(0, 36, 126.96846, 20, QStringLiteral("Company"), "Header");
  memo(137.74799, 36, 126.2047, 20, QStringLiteral("Address"), "Header");
  memo(0, 60.47248, 264.5671, 26.45671, QStringLiteral("Hawaii"), "Group header")->SetVAlign(vaCenter);
  for (int row = 0; row < 3; ++row) {
    memo(0, 92 + 20 * row, 126.96846, 20, QLatin1String(SampleCompanies[row]), "Data");
    memo(137.74799, 92 + 20 * row, 126.2047, 20, QLatin1String(SampleAddresses[row]), "Data");
  }
  memo(0, 157.98423, 264.47248, 18, QStringLiteral("Count: 3"), "Group footer");
  const int style = StyleLB->ItemIndex();
  StyleMemos(sample, style >= 0 ? FStyleSheet->GetItem(style) : nullptr);
}

void TvlxStdWizardForm::BuildLayoutSample()
{
  TvlxReport* sample = FLayoutReport.get();
  const TSampleMemos memo{NewSamplePage(sample)};
  const Extended row = 18.89765;
  memo.Title(338.1107, 22.67718, QStringLiteral("Report"));
  if (TabularRB->Checked()) {
    memo(0, 26.45671, 151.1812, 22.67718, QStringLiteral("Company"), "Header");
    memo(151.1812, 26.45671, 139.84261, 22.67718, QStringLiteral("Address"), "Header");
    for (int i = 0; i < 6; ++i) {
      memo(0, 49.13389 + row * i, 151.1812, row, QLatin1String(SampleCompanies[i]), "Data");
      memo(151.1812, 49.13389 + row * i, 139.84261, row, QLatin1String(SampleAddresses[i]), "Data");
    }
  } else {
    const char* const captions[] = {"Company", "Address", "Phone", "FAX"};
    const char* const values[2][4] = {
        {SampleCompanies[0], SampleAddresses[0], "808-555-0269", "808-555-0278"},
        {SampleCompanies[1], SampleAddresses[1], "809-555-3915", "809-555-4958"}};
    for (int record = 0; record < 2; ++record)
      for (int i = 0; i < 4; ++i) {
        // A record takes five rows, four fields and a blank one: the second record starts at
        // 26.45671 + 5 * 18.89765 = 120.94496.
        const Extended top = 26.45671 + row * (record * 5 + i);
        memo(0, top, 64, row, QLatin1String(captions[i]), "Header");
        memo(82.89765, top, i < 2 ? 225 : 114, row, QLatin1String(values[record][i]), "Data");
      }
  }
  // This sample shows the layout, so it takes the first style set whatever is selected on the
  // style page.
  StyleMemos(sample, FStyleSheet->Count() > 0 ? FStyleSheet->GetItem(0) : nullptr);
}

void TvlxStdWizardForm::PaintSample(TPaintBox* Box, TvlxReport* Sample)
{
  TCanvas* canvas = Box->Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->Pen()->SetColor(clBlack);
  canvas->Rectangle(0, 0, Box->Width(), Box->Height());
  // Leaves an empty frame if a paint comes before DoShow has built the sample. The loop below
  // looks at the page's direct children, which is where TSampleMemos puts its memos.
  if (Sample->PagesCount() == 0) return;
  for (TvlxComponent* object : Sample->Pages(0)->Objects())
    if (auto* view = dynamic_cast<TvlxView*>(object)) view->Draw(canvas, 1, 1, 10, 10);
}

void TvlxStdWizardForm::LayoutPBPaint(TObject*)
{
  PaintSample(LayoutPB, FLayoutReport.get());
}

void TvlxStdWizardForm::StylePBPaint(TObject*)
{
  PaintSample(StylePB, FStyleReport.get());
}

void TvlxStdWizardForm::OrientationPaint(TObject* Sender)
{
  vlxPaintSheetImage(static_cast<TPaintBox*>(Sender));
}

// Looks at the landscape button alone, so the same handler serves both radio buttons.
void TvlxStdWizardForm::OrientationClick(TObject*)
{
  PortraitImg->SetVisible(!LandscapeRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
}

void TvlxStdWizardForm::LayoutClick(TObject*)
{
  BuildLayoutSample();
  LayoutPB->Invalidate();
}

void TvlxStdWizardForm::StyleLBClick(TObject*)
{
  const int style = StyleLB->ItemIndex();
  if (style >= 0) StyleMemos(FStyleReport.get(), FStyleSheet->GetItem(style));
  StylePB->Invalidate();
}

// ---- the wizards ----------------------------------------------------------------------

QString TvlxStdWizard::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("wzStd"));
}

// True just when Finish closed the dialog; after any other ending the report has already been
// restored by DoHide.
bool TvlxStdWizard::Execute()
{
  std::unique_ptr<TvlxStdWizardForm, TObjectFree> form(
      new TvlxStdWizardForm(Owner(), Designer, Report, DotMatrix()));
  return form->ShowModal() == mrOk;
}

QString TvlxDotMatrixWizard::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("wzDMP"));
}

QString TvlxStdEmptyWizard::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("wzStdEmpty"));
}

// The counterpart without a dialog: it asks nothing, takes no snapshot and reports success. Reload
// runs on leaving the function, after the file name and the dot-matrix flag are set, so the
// designer sees the finished state.
bool TvlxStdEmptyWizard::Execute()
{
  if (Designer) Designer->Lock();
  const TFinally reload([&] {
    if (Designer) Designer->ReloadReport();
  });
  vlxWizardNewReport(Report, DotMatrix());
  Report->SetFileName(QString());
  Report->SetDotMatrixReport(DotMatrix());
  return true;
}

QString TvlxDMPEmptyWizard::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("wzDMPEmpty"));
}

// The classes are registered by name as well as in the wizard registry; RunDatabaseWizard shows
// that a lookup may ask for both. A new wizard has to be added here and in vlxStdWizardShutdown.
void vlxStdWizardStartup()
{
  RegisterClasses({TvlxStdWizard::StaticClass(), TvlxDotMatrixWizard::StaticClass(),
                   TvlxStdEmptyWizard::StaticClass(), TvlxDMPEmptyWizard::StaticClass()});
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  wizards->Register1(TvlxStdWizard::StaticClass(), 1);
  wizards->Register1(TvlxStdEmptyWizard::StaticClass(), 0);
  wizards->Register1(TvlxDotMatrixWizard::StaticClass(), 1);
  wizards->Register1(TvlxDMPEmptyWizard::StaticClass(), 0);
}

// Takes out the same four wizards that vlxStdWizardStartup registered, so that the registry keeps
// no entry for them.
void vlxStdWizardShutdown()
{
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  for (TClass wizard : {TvlxStdWizard::StaticClass(), TvlxStdEmptyWizard::StaticClass(),
                        TvlxDotMatrixWizard::StaticClass(), TvlxDMPEmptyWizard::StaticClass()})
    wizards->Unregister(wizard);
}

}  // namespace velmora
