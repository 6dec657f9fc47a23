/*
 * Keeps the English export texts in the binary as one XML literal and feeds them to the
 * process-wide string table. vlxExportStringsDocument turns the literal into a byte array, and
 * vlxExportStringsStartup passes that array to the table and sets a file-local flag that makes
 * later calls return at once. From then on the texts are reached through the table: the plain text
 * filter, for one, gets its description with vlxGlobalResources().Get("SimpleTextExport"). The
 * startup call therefore has to come before the first lookup of an export key.
 */
#include "export/vlxExportStrings.h"

#include "core/vlxResources.h"

namespace velmora {

namespace {

// The English texts of every export key: dialog captions and labels,
// save-dialog filters, default extensions, filter descriptions, progress
// messages and the HTML page navigator's labels.
constexpr char ExportStringsDocument[] = R"xml(
<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1252">
  <StrRes Name="8000" Text="Export to Excel"/>
  <StrRes Name="8001" Text="Options"/>
  <StrRes Name="8002" Text="Pictures"/>
  <StrRes Name="8003" Text="Merge cells"/>
  <StrRes Name="8004" Text="Fast export"/>
  <StrRes Name="8005" Text="WYSIWYG"/>
  <StrRes Name="8006" Text="As Text"/>
  <StrRes Name="8007" Text="Background"/>
  <StrRes Name="8008" Text="Open Excel after export"/>
  <StrRes Name="8009" Text="Excel file (*.xls)|*.xls"/>
  <StrRes Name="8010" Text=".xls"/>
  <StrRes Name="8100" Text="Export to Excel"/>
  <StrRes Name="8101" Text="Options"/>
  <StrRes Name="8102" Text="WYSIWYG"/>
  <StrRes Name="8103" Text="Background"/>
  <StrRes Name="8104" Text="Open Excel after export"/>
  <StrRes Name="8105" Text="XML Excel file (*.xls)|*.xls"/>
  <StrRes Name="8106" Text=".xls"/>
  <StrRes Name="8200" Text="Export to HTML table"/>
  <StrRes Name="8201" Text="Open after export"/>
  <StrRes Name="8202" Text="Styles"/>
  <StrRes Name="8203" Text="Pictures"/>
  <StrRes Name="8204" Text="All in one folder"/>
  <StrRes Name="8205" Text="Fixed width"/>
  <StrRes Name="8206" Text="Page navigator"/>
  <StrRes Name="8207" Text="Multipage"/>
  <StrRes Name="8208" Text="Options"/>
  <StrRes Name="8209" Text="Background"/>
  <StrRes Name="8210" Text="HTML file (*.html)|*.html"/>
  <StrRes Name="8211" Text=".html"/>
  <StrRes Name="8300" Text="Export to text (dot-matrix printer)"/>
  <StrRes Name="8301" Text="Printer"/>
  <StrRes Name="8302" Text="Options"/>
  <StrRes Name="8303" Text="Page breaks"/>
  <StrRes Name="8304" Text="OEM codepage"/>
  <StrRes Name="8305" Text="Empty lines"/>
  <StrRes Name="8306" Text="Lead spaces"/>
  <StrRes Name="8307" Text="Printer initialization"/>
  <StrRes Name="8308" Text="Save settings"/>
  <StrRes Name="8309" Text="Load settings"/>
  <StrRes Name="8310" Text="Width"/>
  <StrRes Name="8311" Text="Height"/>
  <StrRes Name="8312" Text="Frames"/>
  <StrRes Name="8313" Text="None"/>
  <StrRes Name="8314" Text="Simple"/>
  <StrRes Name="8315" Text="Graphic"/>
  <StrRes Name="8316" Text="Print after export"/>
  <StrRes Name="8317" Text="Copies"/>
  <StrRes Name="8318" Text="Bold"/>
  <StrRes Name="8319" Text="Italic"/>
  <StrRes Name="8320" Text="Underline"/>
  <StrRes Name="8321" Text="Condensed"/>
  <StrRes Name="8322" Text="Page"/>
  <StrRes Name="8323" Text="of"/>
  <StrRes Name="8324" Text="Zoom"/>
  <StrRes Name="8325" Text="Preview"/>
  <StrRes Name="8326" Text="Print"/>
  <StrRes Name="8400" Text="Print"/>
  <StrRes Name="8401" Text="Printer"/>
  <StrRes Name="8402" Text="Copies"/>
  <StrRes Name="8403" Text="Collate"/>
  <StrRes Name="8404" Text="Pages"/>
  <StrRes Name="8405" Text="Printer initialization"/>
  <StrRes Name="8406" Text="Save"/>
  <StrRes Name="8407" Text="Load"/>
  <StrRes Name="8408" Text=".vpi"/>
  <StrRes Name="8409" Text="Printer init template (*.vpi)|*.vpi"/>
  <StrRes Name="8410" Text=".vpi"/>
  <StrRes Name="8411" Text="Printer init template (*.vpi)|*.vpi"/>
  <StrRes Name="8500" Text="Export to RTF"/>
  <StrRes Name="8501" Text="Pictures"/>
  <StrRes Name="8502" Text="WYSIWYG"/>
  <StrRes Name="8503" Text="Open after export"/>
  <StrRes Name="8504" Text="RTF file (*.rtf)|*.rtf"/>
  <StrRes Name="8505" Text=".rtf"/>
  <StrRes Name="8600" Text="Export Settings"/>
  <StrRes Name="8601" Text=" Image settings "/>
  <StrRes Name="8602" Text="JPEG quality"/>
  <StrRes Name="8603" Text="Resolution (dpi)"/>
  <StrRes Name="8604" Text="Separate files"/>
  <StrRes Name="8605" Text="Crop pages"/>
  <StrRes Name="8606" Text="Monochrome"/>
  <StrRes Name="8700" Text="Export to PDF"/>
  <StrRes Name="8701" Text="Compressed"/>
  <StrRes Name="8702" Text="Embedded fonts"/>
  <StrRes Name="8703" Text="Print optimized"/>
  <StrRes Name="8704" Text="Outline"/>
  <StrRes Name="8705" Text="Background"/>
  <StrRes Name="8706" Text="Open after export"/>
  <StrRes Name="8707" Text="Adobe PDF file (*.pdf)|*.pdf"/>
  <StrRes Name="8708" Text=".pdf"/>
  <StrRes Name="8800" Text="Export to Text"/>
  <StrRes Name="8801" Text="Text file (*.txt)|*.txt"/>
  <StrRes Name="8802" Text=".txt"/>
  <StrRes Name="8850" Text="Export to CSV"/>
  <StrRes Name="8851" Text="CSV file (*.csv)|*.csv"/>
  <StrRes Name="8852" Text=".csv"/>
  <StrRes Name="8853" Text="Separator"/>
  <StrRes Name="8900" Text="Send by e-mail"/>
  <StrRes Name="8901" Text="E-mail"/>
  <StrRes Name="8902" Text="Account"/>
  <StrRes Name="8903" Text="Account"/>
  <StrRes Name="8904" Text="Address"/>
  <StrRes Name="8905" Text="Attachment"/>
  <StrRes Name="8906" Text="Format"/>
  <StrRes Name="8907" Text="From Address"/>
  <StrRes Name="8908" Text="From Name"/>
  <StrRes Name="8909" Text="Host"/>
  <StrRes Name="8910" Text="Login"/>
  <StrRes Name="8911" Text="Mail"/>
  <StrRes Name="8912" Text="Message"/>
  <StrRes Name="8913" Text="Text"/>
  <StrRes Name="8914" Text="Organization"/>
  <StrRes Name="8915" Text="Password"/>
  <StrRes Name="8916" Text="Port"/>
  <StrRes Name="8917" Text="Remember properties"/>
  <StrRes Name="8918" Text="Required fields are Empty"/>
  <StrRes Name="8919" Text="Advanced export settings"/>
  <StrRes Name="8920" Text="Signature"/>
  <StrRes Name="8921" Text="Build"/>
  <StrRes Name="8922" Text="Subject"/>
  <StrRes Name="8923" Text="Best regards"/>
  <StrRes Name="8924" Text="Send mail to"/>
  <StrRes Name="8950" Text="Continuous"/>
  <StrRes Name="8951" Text="Page Header/Footer"/>
  <StrRes Name="8952" Text="Text"/>
  <StrRes Name="8953" Text="Headers/Footers"/>
  <StrRes Name="8954" Text="None"/>
  <StrRes Name="8960" Text=".ods"/>
  <StrRes Name="8961" Text=".odt"/>
  <StrRes Name="8962" Text="Security"/>
  <StrRes Name="8963" Text="Security settings"/>
  <StrRes Name="8964" Text="Owner password"/>
  <StrRes Name="8965" Text="User password"/>
  <StrRes Name="8966" Text="Print the document"/>
  <StrRes Name="8967" Text="Modify the document"/>
  <StrRes Name="8968" Text="Copy of text and graphics"/>
  <StrRes Name="8969" Text="Add or modify text annotations"/>
  <StrRes Name="8970" Text="Document"/>
  <StrRes Name="8971" Text="Document information"/>
  <StrRes Name="8972" Text="Information"/>
  <StrRes Name="8973" Text="Title"/>
  <StrRes Name="8974" Text="Author"/>
  <StrRes Name="8975" Text="Subject"/>
  <StrRes Name="8976" Text="Keywords"/>
  <StrRes Name="8977" Text="Creator"/>
  <StrRes Name="8978" Text="Producer"/>
  <StrRes Name="8979" Text="Authentification"/>
  <StrRes Name="8980" Text="Permissions"/>
  <StrRes Name="8981" Text="Viewer"/>
  <StrRes Name="8982" Text="Viewer preferences"/>
  <StrRes Name="8983" Text="Hide toolbar"/>
  <StrRes Name="8984" Text="Hide menubar"/>
  <StrRes Name="8985" Text="Hide window user interface"/>
  <StrRes Name="8986" Text="Fit window"/>
  <StrRes Name="8987" Text="Center window"/>
  <StrRes Name="8988" Text="Print scaling"/>
  <StrRes Name="8989" Text="Confirmation Reading"/>
  <StrRes Name="9000" Text="Rows count:"/>
  <StrRes Name="9001" Text="Split To Sheet"/>
  <StrRes Name="9002" Text="Don't split"/>
  <StrRes Name="9003" Text="Use report pages"/>
  <StrRes Name="9004" Text="Use print on parent"/>
  <StrRes Name="9101" Text="Export to DBF"/>
  <StrRes Name="9102" Text="DBF file (*.dbf)|*.dbf"/>
  <StrRes Name="9103" Text=".dbf"/>
  <StrRes Name="9104" Text="Field names"/>
  <StrRes Name="9105" Text="Automatic"/>
  <StrRes Name="9106" Text="Manual"/>
  <StrRes Name="9107" Text="Load from file"/>
  <StrRes Name="9108" Text="Text file (*.txt)|*.txt"/>
  <StrRes Name="9109" Text="Field name"/>
  <StrRes Name="9110" Text="Options"/>
  <StrRes Name="9111" Text="Code page"/>
  <StrRes Name="9151" Text="Excel 97/2000/XP file"/>
  <StrRes Name="9152" Text="Auto create file"/>
  <StrRes Name="9153" Text="Options"/>
  <StrRes Name="9154" Text="Page"/>
  <StrRes Name="9155" Text="Grid Lines"/>
  <StrRes Name="9156" Text="All in one page"/>
  <StrRes Name="9157" Text="Data Grouping"/>
  <StrRes Name="9158" Text="Like the report"/>
  <StrRes Name="9159" Text="Chunks. Each chunk has (rows):"/>
  <StrRes Name="9160" Text="Chunk size must be a non negative integer value."/>
  <StrRes Name="9161" Text="SingleSheet must be False when exporting to chunks"/>
  <StrRes Name="9162" Text="Author"/>
  <StrRes Name="9163" Text="Comment"/>
  <StrRes Name="9164" Text="Keywords"/>
  <StrRes Name="9165" Text="Revision"/>
  <StrRes Name="9166" Text="Created"/>
  <StrRes Name="9167" Text="Application name"/>
  <StrRes Name="9168" Text="Subject"/>
  <StrRes Name="9169" Text="Category"/>
  <StrRes Name="9170" Text="Company"/>
  <StrRes Name="9171" Text="Title"/>
  <StrRes Name="9172" Text="Manager"/>
  <StrRes Name="9173" Text="General"/>
  <StrRes Name="9174" Text="Information"/>
  <StrRes Name="9175" Text="Protection"/>
  <StrRes Name="9176" Text="Password"/>
  <StrRes Name="9177" Text="Leave the password empty for a file without protection"/>
  <StrRes Name="9178" Text="Confirm password"/>
  <StrRes Name="9179" Text="Password confirmation does not match the password. Type the password again."/>
  <StrRes Name="9180" Text="Attempting to set a password of %d characters. The maximum allowed length of a password is %d characters."/>
  <StrRes Name="9181" Text="Adjust page size"/>
  <StrRes Name="9200" Text="Microsoft Excel 2007 XML"/>
  <StrRes Name="9201" Text="Excel 2007 file (*.xlsx)|*.xlsx"/>
  <StrRes Name="RTFexport" Text="RTF file"/>
  <StrRes Name="BMPexport" Text="BMP image"/>
  <StrRes Name="JPEGexport" Text="JPEG image"/>
  <StrRes Name="TIFFexport" Text="TIFF image"/>
  <StrRes Name="TextExport" Text="Text (dot-matrix printer)"/>
  <StrRes Name="XlsOLEexport" Text="Excel table (OLE)"/>
  <StrRes Name="HTMLexport" Text="HTML file"/>
  <StrRes Name="XlsXMLexport" Text="Excel table (XML)"/>
  <StrRes Name="PDFexport" Text="PDF file"/>
  <StrRes Name="SimpleTextExport" Text="Text file"/>
  <StrRes Name="CSVExport" Text="CSV file"/>
  <StrRes Name="EmailExport" Text="E-mail"/>
  <StrRes Name="GIFexport" Text="Gif image"/>
  <StrRes Name="ODSExport" Text="OpenDocument spreadsheet"/>
  <StrRes Name="ODTExport" Text="OpenDocument text"/>
  <StrRes Name="TIFFexportFilter" Text="Tiff image (*.tif)|*.tif"/>
  <StrRes Name="BMPexportFilter" Text="BMP image (*.bmp)|*.bmp"/>
  <StrRes Name="JPEGexportFilter" Text="Jpeg image (*.jpg)|*.jpg"/>
  <StrRes Name="GifexportFilter" Text="Gif file (*.gif)|*.gif"/>
  <StrRes Name="EMFexport" Text="EMF image"/>
  <StrRes Name="EMFexportFilter" Text="EMF image (*.emf)|*.emf"/>
  <StrRes Name="ODSExportFilter" Text="OpenDocument spreadsheet (*.ods)|*.ods"/>
  <StrRes Name="ODTExportFilter" Text="OpenDocument text (*.odt)|*.odt"/>
  <StrRes Name="VelmoraFile" Text="Velmora file"/>
  <StrRes Name="ProgressWait" Text="Please wait"/>
  <StrRes Name="ProgressRows" Text="Setting up rows"/>
  <StrRes Name="ProgressColumns" Text="Setting up columns"/>
  <StrRes Name="ProgressStyles" Text="Setting up styles"/>
  <StrRes Name="ProgressObjects" Text="Exporting objects"/>
  <StrRes Name="HTMLNavFirst" Text="First"/>
  <StrRes Name="HTMLNavPrev" Text="Prev"/>
  <StrRes Name="HTMLNavNext" Text="Next"/>
  <StrRes Name="HTMLNavLast" Text="Last"/>
  <StrRes Name="HTMLNavRefresh" Text="Refresh"/>
  <StrRes Name="HTMLNavPrint" Text="Print"/>
  <StrRes Name="HTMLNavTotal" Text="Total pages"/>
</Resources>
)xml";

// Records that the startup function has run, not what the table holds: nothing here looks into the
// table, and no code in this file sets the flag back to false. The constant initializer gives it
// its value before any dynamic initialization runs, so a startup call made from another file's
// static initializer still finds a valid false. It is a plain bool without a lock, so the first
// call must be finished before another thread makes one.
bool Added = false;

}  // namespace

// Index 0 of the literal is the line break after the opening delimiter, so "\n<?xml" becomes
// "<?xml". An XML declaration is only allowed at the very start of a document, hence the skip. The
// literal must keep exactly one character there: with the declaration moved up to the delimiter's
// line, the + 1 would cut off its "<". The length comes from the terminating null, so the text
// can't contain a null character. The bytes are copied, so each call returns an array of its own,
// which still ends with the line break after the closing Resources tag.
QByteArray vlxExportStringsDocument()
{
  // Without the line break that follows the raw string's opening.
  return QByteArray(ExportStringsDocument + 1);
}

// The first call finds the flag false, builds the document, adds it and sets the flag; a second
// call leaves before it builds anything. All keys go in together, numbers and words alike, as
// values of the same Name attribute, so a new key must differ from both kinds. Some texts stand
// under several keys (".vpi" under 8408 and 8410, its save-dialog filter under 8409 and 8411), and
// a change to one of them does not reach the other.
void vlxExportStringsStartup()
{
  // The test comes first so that a repeated call costs no copy of the document and no parsing.
  // Without it, a later call would hand the English texts to the table again, after whatever
  // language tables had been added in between.
  if (Added) return;
  // The array is a temporary that lives until the end of this statement, long enough for the whole
  // AddXML call. What it carries has to stay well-formed XML: an ampersand, a "<" or a double
  // quote inside a Text value must be written as an entity, while an apostrophe, as in 9002, may
  // stand as it is. Some values also have a form to keep when they are edited: save-dialog filters
  // pair a caption with a mask around "|", as in "Text file (*.txt)|*.txt", default extensions
  // start with their dot, and 9180 holds two %d places, the given password length first and the
  // maximum second.
  vlxGlobalResources().AddXML(vlxExportStringsDocument());
  // Set only after AddXML has returned. If that call throws, the flag stays false and the next
  // startup call tries again; set beforehand, it would make every later call return early with the
  // texts not added.
  Added = true;
}

}  // namespace velmora
