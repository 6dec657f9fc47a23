/*
 * The Harbour sample: a console program that keeps its customers in a DBF
 * and prints them with Velmora. It creates customers.dbf on its first run,
 * feeds every field of it to a report instance (text, numeric, date and
 * logical fields), answers the report's questions through VlEvent (event 8:
 * a value the template asks for; event 16: a host function the template
 * calls), exports PDF, plain text and CSV, and reads the error list after
 * each step.
 *
 * Build:  hbmk2 customers.prg -i<prefix>/include -L<prefix>/lib -lvelmora
 * Run:    ./customers        (beside customers.vl3; writes customers.pdf,
 *                             customers.txt and customers.csv)
 *
 * The calls into the library go through the C functions at the end of this
 * file (#pragma BEGINDUMP): they take Harbour values with the extend API
 * (hb_parc, hb_parnd, hb_pards ...), pass the API's 16-byte dates and
 * 8-byte doubles as C does, and bring the library's callback into the
 * Harbour function VlEvent.
 */

#include "common.ch"

/* Field types of VL_AddField */
#define VL_FIELD_INTEGER   1
#define VL_FIELD_NUMBER    2
#define VL_FIELD_DATE      3
#define VL_FIELD_LOGICAL   4
#define VL_FIELD_TEXT      5

/* Callback events this program answers */
#define VL_EVENT_GETVALUE  8
#define VL_EVENT_FUNCTION  16

/* Phases of event 16 (the callback's parameter) */
#define VL_CALL_EXECUTE    0
#define VL_CALL_ARGUMENT   1
#define VL_CALL_BEGIN      2
#define VL_CALL_WRITEBACK  3

REQUEST HB_CODEPAGE_UTF8EX

STATIC s_hVl                  // the report instance the callback works on
STATIC s_cCall := ""          // the host function being called (event 16)
STATIC s_aArgs := {}          // its arguments

PROCEDURE Main()

   LOCAL nErrors := 0

   // Strings in this program, its DBF and its template are UTF-8. A program
   // that keeps another code page says so before VL_Init, for example
   // hb_SetEnv( "VELMORA_CODEPAGE", "CP850" ).
   hb_cdpSelect( "UTF8EX" )
   hb_SetEnv( "VELMORA_CODEPAGE", "UTF-8" )

   IF ! File( "customers.dbf" )
      CreateCustomers( "customers.dbf" )
   ENDIF

   // Handle 1, a console program (0: the library never waits for a person),
   // and the Harbour function that receives the callback events.
   s_hVl := VL_Init( 1, 0, "VLEVENT" )
   IF Empty( s_hVl )
      ? "The report library did not start"
      ErrorLevel( 1 )
      RETURN
   ENDIF

   USE customers NEW SHARED READONLY
   INDEX ON FIELD->CITY + FIELD->NAME TO custcity
   FeedDataSet( s_hVl, "CUSTOMERS" )
   dbCloseArea()

   // A host function the template calls: Stars(<CUSTOMERS."BALANCE">).
   VL_AddFunction( s_hVl, "function Stars(Balance: Extended): String", ;
      "Customers", "A star for every 250 of balance" )

   IF VL_LoadFromFile( s_hVl, "customers.vl3" ) == 0
      ? "customers.vl3 not found"
      nErrors++
   ENDIF
   nErrors += ShowErrors( "loading the template" )

   IF nErrors == 0
      VL_SetTitle( s_hVl, "Customer balances" )
      IF VL_PrepareReport( s_hVl, 0 ) == 0
         nErrors++
      ENDIF
      nErrors += ShowErrors( "preparing the report" )
   ENDIF

   IF nErrors == 0
      // Option values are script source: text goes in quotes.
      SetOption( "PDFExport", "FileName", Quoted( "customers.pdf" ) )
      SetOption( "PDFExport", "Title", Quoted( "Customer balances by city" ) )
      SetOption( "PDFExport", "ShowDialog", "False" )
      SetOption( "PDFExport", "ShowProgress", "False" )
      VL_DoExport( s_hVl, "PDFEXPORT" )
      nErrors += ShowErrors( "exporting PDF" )

      SetOption( "SimpleTextExport", "FileName", Quoted( "customers.txt" ) )
      SetOption( "SimpleTextExport", "ShowDialog", "False" )
      SetOption( "SimpleTextExport", "ShowProgress", "False" )
      VL_DoExport( s_hVl, "SIMPLETEXTEXPORT" )
      nErrors += ShowErrors( "exporting text" )

      SetOption( "CSVExport", "FileName", Quoted( "customers.csv" ) )
      SetOption( "CSVExport", "Separator", Quoted( ";" ) )
      SetOption( "CSVExport", "ShowDialog", "False" )
      SetOption( "CSVExport", "ShowProgress", "False" )
      VL_DoExport( s_hVl, "CSVEXPORT" )
      nErrors += ShowErrors( "exporting CSV" )
   ENDIF

   VL_Destroy( s_hVl )
   s_hVl := NIL
   IF nErrors == 0
      ? "Written: customers.pdf, customers.txt, customers.csv"
   ENDIF
   ErrorLevel( iif( nErrors == 0, 0, 1 ) )

   RETURN

/* Declares the fields of the work area's DBF and adds every record. */
STATIC FUNCTION FeedDataSet( hVl, cName )

   LOCAL nDs := VL_AddDataSet( hVl, cName )
   LOCAL aStruct := dbStruct(), aField, xValue

   FOR EACH aField IN aStruct
      DO CASE
      CASE aField[ 2 ] == "C"
         VL_AddField( hVl, nDs, aField[ 1 ], VL_FIELD_TEXT, aField[ 3 ] )
      CASE aField[ 2 ] == "N" .AND. aField[ 4 ] == 0
         VL_AddField( hVl, nDs, aField[ 1 ], VL_FIELD_INTEGER, 0 )
      CASE aField[ 2 ] == "N"
         VL_AddField( hVl, nDs, aField[ 1 ], VL_FIELD_NUMBER, 0 )
      CASE aField[ 2 ] == "D"
         VL_AddField( hVl, nDs, aField[ 1 ], VL_FIELD_DATE, 0 )
      CASE aField[ 2 ] == "L"
         VL_AddField( hVl, nDs, aField[ 1 ], VL_FIELD_LOGICAL, 0 )
      ENDCASE
   NEXT

   dbGoTop()
   DO WHILE ! Eof()
      VL_AddRecord( hVl, nDs )
      FOR EACH aField IN aStruct
         xValue := FieldGet( aField:__enumIndex() )
         DO CASE
         CASE aField[ 2 ] == "C"
            VL_AddDataC( hVl, nDs, aField[ 1 ], RTrim( xValue ) )
         CASE aField[ 2 ] == "N" .AND. aField[ 4 ] == 0
            VL_AddDataI( hVl, nDs, aField[ 1 ], xValue )
         CASE aField[ 2 ] == "N"
            VL_AddDataD( hVl, nDs, aField[ 1 ], xValue )
         CASE aField[ 2 ] == "D"
            VL_AddDataFecha( hVl, nDs, aField[ 1 ], xValue )
         CASE aField[ 2 ] == "L"
            VL_AddDataL( hVl, nDs, aField[ 1 ], xValue )
         ENDCASE
      NEXT
      dbSkip()
   ENDDO
   VL_SetDBComplete( hVl, nDs )

   RETURN nDs

/* The library's callback: returns non-zero where the event asks for it. */
FUNCTION VlEvent( nHandle, nEvent, nParam )

   LOCAL cName

   HB_SYMBOL_UNUSED( nHandle )

   DO CASE
   CASE nEvent == VL_EVENT_GETVALUE
      // The template uses a name the report does not know itself.
      cName := VL_GetCargoC( s_hVl )
      IF Upper( cName ) == "COMPANY"
         VL_SetCargo( s_hVl, "Comercial Ibérica Núñez & Söhne" )
         RETURN 1
      ENDIF

   CASE nEvent == VL_EVENT_FUNCTION
      DO CASE
      CASE nParam == VL_CALL_BEGIN
         s_cCall := VL_GetCargoC( s_hVl )
         s_aArgs := {}
      CASE nParam == VL_CALL_ARGUMENT
         AAdd( s_aArgs, VL_GetCargo( s_hVl ) )
      CASE nParam == VL_CALL_EXECUTE
         IF s_cCall == "STARS" .AND. Len( s_aArgs ) == 1
            VL_SetCargo( s_hVl, Replicate( "*", Min( 5, Int( s_aArgs[ 1 ] / 250 ) ) ) )
         ELSE
            VL_SetCargo( s_hVl, "" )
         ENDIF
      ENDCASE
   ENDCASE

   RETURN 0

/* Prints the error list; returns 1 when it had entries, else 0. */
STATIC FUNCTION ShowErrors( cStep )

   LOCAL cErrors := VL_GetErrors( s_hVl )

   IF Empty( cErrors )
      RETURN 0
   ENDIF
   ? "Errors while " + cStep + ":"
   ? cErrors

   RETURN 1

STATIC PROCEDURE SetOption( cObject, cProperty, cValue )

   IF VL_SetProperty( s_hVl, cObject, cProperty, cValue ) == 0
      ? "Cannot set " + cObject + "." + cProperty
   ENDIF

   RETURN

/* Text as script source: in single quotes, a quote inside doubled. */
STATIC FUNCTION Quoted( cText )
   RETURN "'" + StrTran( cText, "'", "''" ) + "'"

/* The sample's data, sorted by the report's index on city and name. */
STATIC PROCEDURE CreateCustomers( cFile )

   LOCAL aRow

   dbCreate( cFile, { ;
      { "NAME",    "C", 40, 0 }, ;
      { "CITY",    "C", 30, 0 }, ;
      { "BALANCE", "N", 10, 2 }, ;
      { "SINCE",   "D",  8, 0 }, ;
      { "ACTIVE",  "L",  1, 0 }, ;
      { "ORDERS",  "N",  5, 0 } } )
   USE ( cFile ) NEW EXCLUSIVE
   FOR EACH aRow IN { ;
      { "José Núñez",      "Sevilla",   1250.50, hb_SToD( "20190314" ), .T., 42 }, ;
      { "Inés Gómez",      "Sevilla",    310.00, hb_SToD( "20210701" ), .F.,  3 }, ;
      { "Ángel Peña",      "Sevilla",    875.25, hb_SToD( "20170922" ), .T., 17 }, ;
      { "Zoë Åberg",       "Göteborg",   640.75, hb_SToD( "20200105" ), .T.,  9 }, ;
      { "Björn Öberg",     "Göteborg",    95.00, hb_SToD( "20230418" ), .F.,  1 }, ;
      { "François Dupré",  "Montréal",  1480.00, hb_SToD( "20160530" ), .T., 61 }, ;
      { "Hélène Côté",     "Montréal",   522.40, hb_SToD( "" ), .T., 12 }, ;
      { "Jürgen Weiß",     "München",    733.10, hb_SToD( "20181111" ), .F., 20 }, ;
      { "Łukasz Wróbel",   "München",    268.90, hb_SToD( "20220227" ), .T.,  5 } }
      dbAppend()
      AEval( aRow, {| xValue, n | FieldPut( n, xValue ) } )
   NEXT
   dbCloseArea()

   RETURN

#pragma BEGINDUMP

#include "hbapi.h"
#include "hbvm.h"

#include "velmora.h"

/* The Harbour function that receives the callback events, found by the
 * name VL_INIT was given. */
static PHB_DYNS s_callback = NULL;

static int32_t VELMORA_STDCALL HarbourCallback( int32_t userData, int32_t event, int32_t param )
{
   int32_t result = 0;

   if( s_callback && hb_vmRequestReenter() )
   {
      hb_vmPushSymbol( hb_dynsymSymbol( s_callback ) );
      hb_vmPushNil();
      hb_vmPushInteger( userData );
      hb_vmPushInteger( event );
      hb_vmPushInteger( param );
      hb_vmDo( 3 );
      result = hb_parni( -1 );
      hb_vmRequestRestore();
   }
   return result;
}

static VlInstance * Instance( void )
{
   return ( VlInstance * ) hb_parptr( 1 );
}

/* A Harbour date ("YYYYMMDD", blanks when empty) as the API's date. */
static VlSystemTime DateParam( int iParam )
{
   VlSystemTime date = { 0, 0, 0, 0, 0, 0, 0, 0 };
   const char * text = hb_pards( iParam );
   int i, digits[ 8 ];

   for( i = 0; i < 8; ++i )
   {
      if( ! text || text[ i ] < '0' || text[ i ] > '9' )
         return date;
      digits[ i ] = text[ i ] - '0';
   }
   date.wYear = ( uint16_t ) ( digits[ 0 ] * 1000 + digits[ 1 ] * 100 + digits[ 2 ] * 10 + digits[ 3 ] );
   date.wMonth = ( uint16_t ) ( digits[ 4 ] * 10 + digits[ 5 ] );
   date.wDay = ( uint16_t ) ( digits[ 6 ] * 10 + digits[ 7 ] );
   return date;
}

/* VL_Init( nHandle, nGui, cCallbackFunction ) -> pInstance or NIL */
HB_FUNC( VL_INIT )
{
   VlInstance * vl;

   s_callback = HB_ISCHAR( 3 ) ? hb_dynsymFindName( hb_parc( 3 ) ) : NULL;
   vl = Init( s_callback ? HarbourCallback : NULL, hb_parni( 1 ), hb_parni( 2 ) );
   if( vl )
      hb_retptr( vl );
   else
      hb_ret();
}

HB_FUNC( VL_DESTROY )
{
   hb_retni( Destroy( Instance() ) );
}

HB_FUNC( VL_ADDDATASET )
{
   hb_retni( AddVlDataSet( Instance(), hb_parc( 2 ) ) );
}

HB_FUNC( VL_ADDFIELD )
{
   hb_retni( AddVlField( Instance(), hb_parni( 2 ), hb_parc( 3 ), hb_parni( 4 ), hb_parni( 5 ) ) );
}

HB_FUNC( VL_ADDRECORD )
{
   hb_retni( AddVlRecord( Instance(), hb_parni( 2 ) ) );
}

HB_FUNC( VL_ADDDATAC )
{
   hb_retni( AddDataC( Instance(), hb_parni( 2 ), hb_parc( 3 ), hb_parc( 4 ) ) );
}

HB_FUNC( VL_ADDDATAI )
{
   hb_retni( AddDataI( Instance(), hb_parni( 2 ), hb_parc( 3 ), hb_parni( 4 ) ) );
}

HB_FUNC( VL_ADDDATAD )
{
   hb_retni( AddDataD( Instance(), hb_parni( 2 ), hb_parc( 3 ), hb_parnd( 4 ) ) );
}

HB_FUNC( VL_ADDDATAL )
{
   hb_retni( AddDataL( Instance(), hb_parni( 2 ), hb_parc( 3 ), hb_parl( 4 ) ) );
}

HB_FUNC( VL_ADDDATAFECHA )
{
   hb_retni( AddDataFecha( Instance(), hb_parni( 2 ), hb_parc( 3 ), DateParam( 4 ) ) );
}

HB_FUNC( VL_SETDBCOMPLETE )
{
   hb_retni( SetDBComplete( Instance(), hb_parni( 2 ) ) );
}

HB_FUNC( VL_ADDFUNCTION )
{
   hb_retni( AddFunction( Instance(), hb_parc( 2 ), hb_parc( 3 ), hb_parc( 4 ) ) );
}

HB_FUNC( VL_LOADFROMFILE )
{
   hb_retni( LoadFromFile( Instance(), hb_parc( 2 ) ) );
}

HB_FUNC( VL_SETTITLE )
{
   hb_retni( SetTitle( Instance(), hb_parc( 2 ) ) );
}

HB_FUNC( VL_PREPAREREPORT )
{
   hb_retni( PrepareReport( Instance(), hb_parni( 2 ) ) );
}

HB_FUNC( VL_SETPROPERTY )
{
   hb_retni( SetProperty( Instance(), hb_parc( 2 ), hb_parc( 3 ), hb_parc( 4 ) ) );
}

HB_FUNC( VL_DOEXPORT )
{
   hb_retni( DoExport( Instance(), hb_parc( 2 ) ) );
}

/* VL_GetErrors( pInstance ) -> the error list, "" when empty */
HB_FUNC( VL_GETERRORS )
{
   VlInstance * vl = Instance();
   int32_t size = GetErrors( vl, NULL );

   if( size > 1 )
   {
      char * buffer = ( char * ) hb_xgrab( ( HB_SIZE ) size );
      GetErrors( vl, buffer );
      hb_retclen( buffer, ( HB_SIZE ) ( size - 1 ) );
      hb_xfree( buffer );
   }
   else
      hb_retc( "" );
}

/* VL_GetCargoC( pInstance ) -> the cargo as text */
HB_FUNC( VL_GETCARGOC )
{
   VlInstance * vl = Instance();
   int32_t length = GetCargoC( vl, NULL );
   char * buffer = ( char * ) hb_xgrab( ( HB_SIZE ) length + 1 );

   GetCargoC( vl, buffer );
   hb_retclen( buffer, ( HB_SIZE ) length );
   hb_xfree( buffer );
}

/* VL_GetCargo( pInstance ) -> the cargo as a Harbour value of its kind */
HB_FUNC( VL_GETCARGO )
{
   VlInstance * vl = Instance();

   switch( GetCargoBasicType( vl ) )
   {
      case 1:
         hb_retni( GetCargoNI( vl ) );
         break;
      case 2:
         hb_retnd( GetCargoND( vl ) );
         break;
      case 3:
      {
         VlSystemTime date;
         char text[ 9 ];
         unsigned long ymd;
         int i;
         GetCargoD( vl, &date );
         ymd = ( date.wYear % 10000ul ) * 10000ul + ( date.wMonth % 100ul ) * 100ul + date.wDay % 100ul;
         for( i = 7; i >= 0; --i, ymd /= 10 )  /* YYYYMMDD */
            text[ i ] = ( char ) ( '0' + ymd % 10 );
         text[ 8 ] = '\0';
         hb_retds( text );
         break;
      }
      case 4:
         hb_retl( GetCargoL( vl ) != 0 );
         break;
      default:
      {
         int32_t length = GetCargoC( vl, NULL );
         char * buffer = ( char * ) hb_xgrab( ( HB_SIZE ) length + 1 );
         GetCargoC( vl, buffer );
         hb_retclen( buffer, ( HB_SIZE ) length );
         hb_xfree( buffer );
      }
   }
}

/* VL_SetCargo( pInstance, xValue ): text, number, date or logical */
HB_FUNC( VL_SETCARGO )
{
   VlInstance * vl = Instance();

   if( HB_ISCHAR( 2 ) )
      SetCargoC( vl, hb_parc( 2 ) );
   else if( HB_ISLOG( 2 ) )
      SetCargoL( vl, hb_parl( 2 ) ? -1 : 0 );
   else if( HB_ISDATE( 2 ) )
      SetCargoD( vl, DateParam( 2 ) );
   else if( HB_ISNUM( 2 ) )
   {
      double value = hb_parnd( 2 );
      if( value >= -2147483648.0 && value <= 2147483647.0 && value == ( double ) ( int32_t ) value )
         SetCargoNI( vl, ( int32_t ) value );
      else
         SetCargoND( vl, value );
   }
   else
      SetCargoNI( vl, 0 );
   hb_retni( 1 );
}

#pragma ENDDUMP
