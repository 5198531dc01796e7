// mkseeds.cpp -- writes the fuzz targets' seed inputs into the folders
// gdb/, import/ (a workbook too, where lxport has the workbook form),
// ics/, memosplit/ and xlsx/ of the folder named:
//
//   mkseeds fuzz/seeds
#include <cstdio>
#include <string>

#include "adbbuild.h"
#include "fixtures.h"
#include "gdbbuild.h"
#include "phonebook.h"
#ifdef LXPORT_XLSX
#include "xlsxbuild.h"
#endif

#ifdef LXPORT_XLSX
// The workbook reader's seeds, parts stored unpacked so that a change
// reaches the XML: a heading of every field of the every-type database,
// then cells of every type, shared and rich strings, escapes, formulas,
// cells without references and rows without numbers; a 1904
// workbook whose parts are found through other names; a workbook as a
// spreadsheet program saves one, with styles and a document's extras.
static void WriteXlsxSeeds(const std::string &Dir)
{
    // Fifteen columns, A to O, in the same order as Names further down. D1 alone is a shared
    // string, number 0, so each workbook that uses this heading must put "Phone" first in its
    // shared strings; otherwise the column gets another title.
    const std::string Heading =
        "<row r=\"1\">" + InlineCell("A1", "Member") + InlineCell("B1", "Paid")
        + InlineCell("C1", "Name") + "<c r=\"D1\" t=\"s\"><v>0</v></c>" + InlineCell("E1", "Count")
        + InlineCell("F1", "Price") + InlineCell("G1", "Category") + InlineCell("H1", "Call at")
        + InlineCell("I1", "Since") + InlineCell("J1", "Size") + InlineCell("K1", "Note")
        + InlineCell("L1", "Lines") + InlineCell("M1", "Pick") + InlineCell("N1", "Choice")
        + InlineCell("O1", "Own") + "</row>";
    // Shared strings count from 0: C2 takes number 1, "Smith, John" joined from two runs, G2
    // number 2 and the unnumbered row number 3. In H2 the 0.5 is half a day, noon. In I2 the day
    // serial 34773 is 15 March 1995, the day that N2 writes out as an ISO date. L2 and M2 are
    // absent, row 9 leaves a gap after the unnumbered row, and I9 stands before H9, so neither
    // rows nor cells can be taken to be dense or sorted. The rPh text in K2 is a reading aid and
    // no part of the cell's value.
    WriteZip(Dir + "/cells.xlsx",
             WorkbookParts(Heading
                               + "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"b\">"
                                 "<v>false</v></c><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\">"
                                 "<v>4711</v></c><c r=\"E2\"><v>1.5E3</v></c><c r=\"F2\" t=\"str\">"
                                 "<f>1/4</f><v>0.25</v></c><c r=\"G2\" t=\"s\"><v>2</v></c>"
                                 "<c r=\"H2\" s=\"1\"><v>0.5</v></c><c r=\"I2\"><v>34773</v></c>"
                                 "<c r=\"J2\"><v>2</v></c><c r=\"K2\" t=\"inlineStr\"><is><r><t>two"
                                 "</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> lines_x000D_"
                                 "</t></r><rPh><t>x</t></rPh></is></c><c r=\"N2\" t=\"d\"><v>1995-03-15</v></c>"
                                 "</row><row><c t=\"s\"><v>3</v></c><c/><c t=\"str\"><f>A1</f><v>x</v></c></row>"
                                 "<row r=\"9\"><c r=\"I9\" t=\"inlineStr\"><is><t>24.12.2001</t></is>"
                                 "</c><c r=\"H9\" t=\"inlineStr\"><is><t>9:30 PM</t></is></c></row>",
                           "<si><t>Phone</t></si><si><r><t>Smith, </t></r><r><t>John</t></r></si>"
                           "<si><t>Work;Home_x005F_x0041_</t></si><si><t>T</t></si>",
                           "<workbookPr date1904=\"false\"/>"),
             true);
    // Under the 1904 system serial 0 in I2 is a real day, 1 January 1904, where the 1900 system
    // has no calendar day for it. I2 again comes before C2, and C2 reuses shared string 0, so the
    // word "Phone" is both a heading and a value.
    std::vector<ZipPart> Book = WorkbookParts(
        Heading + "<row r=\"2\"><c r=\"I2\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>0</v></c></row>",
        "<si><t>Phone</t></si>", "<workbookPr date1904=\"1\"/>");
    // Only the case of the letters changes: part names in such a package compare without regard to
    // case, so the sheet is still the same part. The loop must go by reference to rename the part
    // inside Book. It matches the exact name WorkbookParts gives the sheet; were that name to
    // change, nothing would be renamed and the seed would lose its point without any error.
    for (ZipPart &Part : Book)
        if (Part.Name == "xl/worksheets/sheet1.xml")
            Part.Name = "XL/Worksheets/Sheet1.xml";
    WriteZip(Dir + "/date1904.xlsx", Book, true);
    // A2 and B2 both point at shared string 0, as a spreadsheet program stores equal texts once.
    // Row 3 has a height but no cells, and the spans, customFormat and s attributes carry layout,
    // not values. No workbook properties are passed, so the default of WorkbookParts applies.
    std::vector<ZipPart> Saved = WorkbookParts(
        "<row r=\"1\" spans=\"1:2\" customFormat=\"1\">" + InlineCell("A1", "Name")
            + InlineCell("B1", "Note") + "</row><row r=\"2\"><c r=\"A2\" s=\"3\" t=\"s\"><v>0</v>"
            "</c><c r=\"B2\" t=\"s\"><v>0</v></c></row><row r=\"3\" ht=\"12\"/>",
        "<si><t>same text in two cells</t></si>");
    // The extras are appended after the parts WorkbookParts made, so the content types come late
    // in the archive, not at its head.
    Saved.push_back({"[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
    // The style sheet holds a number format but no cell formats, so style 3 of cell A2 has no
    // entry here to point at.
    Saved.push_back({"xl/styles.xml", "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                                      "formatCode=\"yyyy\\-mm\\-dd\"/></numFmts></styleSheet>"});
    // Puts an XML comment and a processing instruction into a part that holds no cells.
    Saved.push_back({"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"x\"><!-- a comment -->"
                                          "<?pi data?></cp:coreProperties>"});
    WriteZip(Dir + "/saved.xlsx", Saved, true);
    // An OpenDocument spreadsheet, which the same import reads by its
    // content: typed cells, repeated cells and rows, paragraphs, spaces.
    const char *const Names[] = {"Member", "Paid", "Name", "Phone", "Count", "Price", "Category",
                                 "Call at", "Since", "Size", "Note", "Lines", "Pick", "Choice",
                                 "Own"};
    // OpenDocument cells carry no reference such as B1; a cell's column is its place in the row.
    // The order of Names therefore decides which column gets which title.
    std::string Row1 = "<table:table-row>";
    // The names go into the XML as they are, without escaping, so a name added to the list must
    // not contain an ampersand or a less-than sign.
    for (const char *pName : Names)
        Row1 += std::string("<table:table-cell office:value-type=\"string\"><text:p>") + pName
                + "</text:p></table:table-cell>";
    Row1 += "</table:table-row>";
    // The mimetype part comes first and is stored unpacked, as the format asks, so that the type
    // can be seen at the head of the archive. The second row stands for two equal rows: true in
    // column A, B and C empty through one repeated cell, 4711 in D, a time in E, a date in F and a
    // text in G. That text is a, three spaces, b and a tab, then "two" as a second paragraph; the
    // annotation's paragraph lies inside the cell but is a remark on it. The last row is empty and
    // repeated 1048570 times, which makes a few bytes stand for over a million rows.
    WriteZip(Dir + "/cells.ods",
             {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
              {"content.xml",
               "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
               "office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
               "<office:spreadsheet><table:table table:name=\"s\">" + Row1
                   + "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                     "office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
                     "<table:table-cell table:number-columns-repeated=\"2\"/>"
                     "<table:table-cell office:value-type=\"float\" office:value=\"4711\"/>"
                     "<table:table-cell office:value-type=\"time\" "
                     "office:time-value=\"PT09H30M00S\"/><table:table-cell "
                     "office:value-type=\"date\" office:date-value=\"1995-03-15\"/>"
                     "<table:table-cell office:value-type=\"string\"><text:p>a<text:s "
                     "text:c=\"3\"/>b<text:tab/></text:p><text:p>two</text:p>"
                     "<office:annotation><text:p>not a value</text:p></office:annotation>"
                     "</table:table-cell></table:table-row>"
                     "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell/>"
                     "</table:table-row></table:table></office:spreadsheet></office:body>"
                     "</office:document-content>"}},
             true);
}
#endif

int main(int argc, char **argv)
{
    // Exactly one folder is taken; with any other number of arguments nothing is written.
    if (argc != 2) {
        fprintf(stderr, "usage: mkseeds folder\n");
        return 1;
    }
    const std::string Dir = argv[1];

    // Scan builds a database without its lookup table. It is used again for the deleted and
    // password seeds below, so a change to it reaches all of them.
    GdbOptions Scan;
    Scan.WithLookup = false;
    // The two files hold the same fields and records and differ only in the lookup table, which
    // gives the fuzzer a start on both ways of finding records.
    WriteFile(Dir + "/gdb/everytype.gdb", EveryTypeDb());
    WriteFile(Dir + "/gdb/everytype-scan.gdb", EveryTypeDb(Scan));
    // A deleted definition, a deleted password, a record of Status 1 and
    // two data records under one number.
    DataImage Alpha = NewData(3);
    // Each image holds one text. Alpha is stored twice below, under numbers 0 and 1, while Bravo
    // appears once.
    PutText(&Alpha, 0, "Alpha");
    DataImage Bravo = NewData(3);
    PutText(&Bravo, 0, "Bravo");
    // The trailing 1 is the status; records without it are live. Number 1 is used twice, first by
    // Bravo with status 1 and then by a live Alpha, so a reader that goes by number alone could
    // take the wrong one. The live definition "Name" has number 1 because the deleted "Old" holds
    // number 0, so definitions cannot be assumed to start at 0 once deleted ones are passed over.
    // There is no lookup table to settle any of this.
    WriteFile(Dir + "/gdb/deleted.gdb",
              BuildGdb({MakeRecord(PasswordRec, 0, {1, 2, 3, 4}, 1),
                        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Old"}, 1),
                        MakeFieldDef(1, {FtString, 0, FlagRelative, 0, "Name"}),
                        MakeDataRec(0, Alpha), MakeDataRec(1, Bravo, 1), MakeDataRec(1, Alpha)},
                       Scan));
    // An appointment book with every kind of item, repeat and text form.
    WriteFile(Dir + "/gdb/everykind.adb", EveryKindAdb());
    // The same with a password, which the target gives.
    WriteFile(Dir + "/gdb/everytype-password.gdb", ProtectGdb(EveryTypeDb(), FuzzPassword));
    // ProtectGdb works on the finished bytes of a database, so the variant without a lookup table
    // is built first and protected afterwards. FuzzPassword must be the one the target gives, or a
    // run would get no further than the password check.
    WriteFile(Dir + "/gdb/everytype-password-scan.gdb", ProtectGdb(EveryTypeDb(Scan), FuzzPassword));
    // The same call serves the appointment book, since it too is passed as finished bytes.
    WriteFile(Dir + "/gdb/everykind-password.adb", ProtectGdb(EveryKindAdb(), FuzzPassword));

    // The first two rows give one value to each of the fifteen fields. They show the same things
    // in different spellings: yes and n for flags, quoted and bare values, and 15 March 1995
    // written month first and day first, where 15 cannot be a month. "home;;Red" has an empty
    // category in the middle, and -1 is a number below zero. The third row stops after three
    // values. Line ends are mixed too: the second row ends in CR LF, the others in LF.
    WriteFile(Dir + "/import/everytype.cdf",
              std::string("\"T\",\"yes\",\"Smith, John\",\"555-1234\",\"12\",\"3.50\","
                          "\"Work;Travel\",\"12:30\",\"03/15/95\",\"2\",\"\","
                          "<CRLF>,\"\",\"blue\",<USER>\n"
                          "F,n,Jones,,,,home;;Red,00:00,15.03.95,-1,x,a,b,c,d\r\n"
                          "\"\",\"\",\"\"\n"));
    // Both rows have fifteen values, all quoted except the placeholders in angle brackets, which
    // stand bare in columns 12, 13 and 15. The second row is a record with nothing filled in: F
    // for both flags, 0 in column 10 and empty quotes elsewhere.
    WriteFile(Dir + "/import/export.cdf",
              std::string("\"T\",\"T\",\"Smith, John\",\"555-1234\",\"12\",\"3.50\",\"Work\","
                          "\"12:30\",\"03/15/95\",\"2\",\"\",<CRLF>,<UNKNOWN 14>,\"blue\",<USER>\n"
                          "\"F\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",<CRLF>,"
                          "<UNKNOWN 14>,\"\",<USER>\n"));
    // One value to a line, far fewer than the fields of the database, with a line of two spaces
    // between the records that is neither empty nor a value.
    WriteFile(Dir + "/import/short.cdf", std::string("Alpha\n  \nBravo\n"));
#ifdef LXPORT_XLSX
    // A workbook of every kind of cell, its parts stored unpacked so that
    // a change reaches the XML.
    WriteZip(Dir + "/import/everytype.xlsx",
             WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Member") + InlineCell("B1", "Paid")
                               + InlineCell("C1", "Name") + "<c r=\"D1\" t=\"s\"><v>0</v></c>"
                               + InlineCell("E1", "Call at") + InlineCell("F1", "Since")
                               + InlineCell("G1", "Size") + InlineCell("H1", "Note") + "</row>"
                           "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\"><v>0</v></c>"
                               "<c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\"><v>4711</v></c>"
                               "<c r=\"E2\"><v>0.5</v></c><c r=\"F2\"><v>34773</v></c>"
                               "<c r=\"G2\"><f>1+1</f><v>2</v></c>"
                               "<c r=\"H2\" t=\"inlineStr\"><is><r><t>two</t></r><r><t>\nlines</t>"
                               "</r></is></c></row>"
                           "<row r=\"4\"><c r=\"C4\" t=\"str\"><f>A1</f><v>x_x000D_</v></c>"
                               "<c r=\"F4\"><v>61</v></c></row>",
                           "<si><t>Phone</t></si><si><r><t>Smith, </t></r><r><t>John</t></r>"
                           "<rPh><t>x</t></rPh></si>",
                           "<workbookPr date1904=\"0\"/>"),
             true);
    // Needs WriteZip and WorkbookParts from xlsxbuild.h, so it is built only along with the
    // workbook form; without that the xlsx folder gets no seeds.
    WriteXlsxSeeds(Dir + "/xlsx");
#endif
    // A calendar of an appointment, an event and a to-do, with a zone, a
    // rule, deleted occurrences, an alarm and the book's own properties.
    WriteFile(Dir + "/import/calendar.ics",
              std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//seed//EN\r\n"
                          "BEGIN:VTIMEZONE\r\nTZID:Plus0530\r\nBEGIN:STANDARD\r\n"
                          "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0530\r\n"
                          "TZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                          "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Plus0530:20240305T090000\r\n"
                          "DTEND:20240305T100000Z\r\nSUMMARY:Caf\xC3\xA9\\, team\r\n"
                          "LOCATION:Room 1\r\nDESCRIPTION:one\\ntwo\r\nCATEGORIES:Work,Home\r\n"
                          "RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=5\r\nEXDATE:20240426T090000\r\n"
                          "X-HP100LX-EXDATE:20240426=01\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                          "DESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20240308\r\n"
                          "DTEND;VALUE=DATE:20240311\r\nSUMMARY:Fair\r\n"
                          "X-HP100LX-REPEAT:32,019105FF0F5D06045D0B1E00\r\n"
                          "X-HP100LX-WEEK-VIEW:FALSE\r\nEND:VEVENT\r\n"
                          "BEGIN:VTODO\r\nUID:c\r\nDTSTART;VALUE=DATE:20240301\r\n"
                          "DUE;VALUE=DATE:20240310\r\nSUMMARY:Taxes\r\nPRIORITY:2\r\n"
                          "STATUS:COMPLETED\r\nCOMPLETED:20240302T120000Z\r\n"
                          "X-HP100LX-PRIORITY:A2\r\nX-HP100LX-DUE-DAYS:10\r\n"
                          "X-HP100LX-CARRY-FORWARD:TRUE\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));

    // vCards of 2.1 in quoted-printable with a soft line break and a photo,
    // of 3.0 with grouped properties and escapes, of 4.0 with quoted TYPE
    // lists and URIs, and the sample phone book's own, its UIDs included.
    WriteFile(Dir + "/import/contacts.vcf",
              std::string("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                          "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;Anna;;;\r\n"
                          "TEL;CELL;PREF:+491715551234\r\nTEL;WORK;FAX:030 5551235\r\n"
                          "ADR;WORK;CHARSET=ISO-8859-1:;;Hauptstr. 1;Berlin;;10115;Deutschland\r\n"
                          "NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo =\r\nthree\r\n"
                          "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQ\r\n AAAA\r\n\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Picard\\, Jean-Luc\r\n"
                          "ORG:Starfleet;Enterprise\r\nitem1.TEL;type=HOME;type=pref:555\r\n"
                          "item1.X-ABLabel:x\r\nEMAIL:jl@example.org\r\n"
                          "CATEGORIES:Crew,Business\r\nNOTE:Tea\\nEarl Grey\r\n"
                          "X-HP100LX-FIELD;NAME=\"Zip\":\\x01\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\nVERSION:4.0\nUID;VALUE=text:hp100lx-PHONE.PDB-1\n"
                          "FN:Doe\nTEL;VALUE=uri;TYPE=\"voice,work\";PREF=1:tel:+45-555\n"
                          "ADR;TYPE=work:;Floor 3;Str\xC3\xB8get 1;K\xC3\xB8\n benhavn;;1100;DK\n"
                          "END:VCARD\n"));
    // The calendars of fuzz_ics: the one above; the book's own forms, its
    // repeats kept whole, its checked-off occurrences, its deleted ones;
    // zones of their own and of the system, COUNT rules of each kind,
    // lines folded, parameters quoted, what libical leaves out.
    WriteFile(Dir + "/ics/calendar.ics", ReadFile(Dir + "/import/calendar.ics"));
    // The first event repeats on Monday, Wednesday and Friday of every second week from Monday 5
    // July. The next week that counts has the 19th, 21st and 23rd, so the excluded 21 July is an
    // occurrence the rule really makes, and the book's own EXDATE line names the same day. The
    // second event has no RRULE, only the stored repeat, and its end of 13:00 lies before its
    // start at 14:00. The finished to-do of 12 July falls on the second Monday of "spawner" and
    // refers to it by UID, so the two must keep matching dates and names.
    WriteFile(Dir + "/ics/book.ics",
              std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//seed//EN\r\n"
                          "BEGIN:VEVENT\r\nUID:hp100lx-book.adb-0\r\nDTSTART:19930705T090000\r\n"
                          "DTEND:19930705T100000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;"
                          "WKST=SU;UNTIL=19930831T090000\r\nEXDATE:19930721T090000\r\n"
                          "SUMMARY:Team\\, weekly\r\nX-HP100LX-EXDATE:19930721=00\r\n"
                          "X-HP100LX-WEEK-VIEW:TRUE\r\nX-HP100LX-MONTH-VIEW:TRUE\r\n"
                          "X-HP100LX-LEADTIME:5\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:hp100lx-book.adb-8\r\nDTSTART:19930705T140000\r\n"
                          "SUMMARY:Custom\r\nX-HP100LX-REPEAT:32,019105FF0F5D06045D0B1E01"
                          "5D061000\r\nX-HP100LX-END:13:00\r\nEND:VEVENT\r\n"
                          "BEGIN:VTODO\r\nUID:spawner\r\nDTSTART;VALUE=DATE:19930705\r\n"
                          "SUMMARY:Water plants\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=12\r\n"
                          "X-HP100LX-PRIORITY:2\r\nX-HP100LX-CARRY-FORWARD:TRUE\r\n"
                          "X-HP100LX-DUE-DAYS:0\r\nEND:VTODO\r\n"
                          "BEGIN:VTODO\r\nUID:done\r\nDTSTART;VALUE=DATE:19930712\r\n"
                          "SUMMARY:Water plants\r\nSTATUS:COMPLETED\r\n"
                          "COMPLETED:19930712T120000Z\r\nRELATED-TO:spawner\r\nEND:VTODO\r\n"
                          "END:VCALENDAR\r\n"));
    // Zone "Own" gives the last Sunday of October as -1SU but that of March as a Sunday among days
    // 25 to 31, which is the same kind of day in another form; in 2024 it is the 31st. The
    // excluded days of event "own" lie on both sides of that change: 29 March, the last Friday, at
    // +0100 and 1 April, the first Monday, at +0200. Its start on the 5th is a Tuesday and so none
    // of the rule's days. The folded summary reads "Zoned". In "day" the rule makes 5, 8 and 11
    // March, so the RDATE of the 10th adds a day of its own.
    WriteFile(Dir + "/ics/zones.ics",
              std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//seed//EN\r\n"
                          "BEGIN:VTIMEZONE\r\nTZID:Own\r\nBEGIN:STANDARD\r\n"
                          "DTSTART:16011028T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                          "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
                          "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=25,26,27,28,29,30,31\r\n"
                          "RDATE:19800406T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                          "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                          "BEGIN:VEVENT\r\nUID:own\r\nDTSTART;TZID=Own:20240305T090000\r\n"
                          "DTEND;TZID=\"Europe/Berlin\":20240305T110000\r\nSUMMARY:Zo\r\n ned\r\n"
                          "RRULE:FREQ=MONTHLY;BYDAY=1MO,-1MO,1FR,-1FR;COUNT=30\r\n"
                          "EXDATE;TZID=Own:20240329T090000,20240401T090000\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                          "TRIGGER;RELATED=START:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:sys\r\nDTSTART;TZID=America/New_York:20240305T090000\r\n"
                          "SUMMARY:System\r\nRRULE:FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5;COUNT=9\r\n"
                          "X-LIC-CLASS:x\r\nTRIGGER:-P300S\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:day\r\nDTSTART;VALUE=DATE:20240305\r\n"
                          "SUMMARY;LANGUAGE=en:Day\r\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=100\r\n"
                          "RDATE:20240310\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));

    // A D line holds a record's values and the N lines after it the lines of its note. The first
    // record has two of them, the second none, so a D line may follow another record's note or end
    // the file.
    WriteFile(Dir + "/memosplit/notes.txt",
              std::string("D \"Smith, John\",\"T\",\"\"\nN first line\nN second line\n"
                          "D \"Jones\",\"F\",\"\"\n"));
    // Edge cases of DOS text: a lone CR inside a note line, a blank line, a D and an N with
    // nothing after them, and a record behind the end-of-file character 1A. The literal is split
    // after \x1A because a hex escape takes in every hex digit that follows, and the D would
    // become part of it.
    WriteFile(Dir + "/memosplit/dos.txt",
              std::string("D \"a\"\r\nN one\r\nN x\ry\r\n\r\nD\r\nN\r\n\x1A" "D \"b\"\r\n"));
    // Lines with neither a D nor an N in front: plain comma-separated records, which is not the
    // marked form of the two files above.
    WriteFile(Dir + "/memosplit/plain.txt", std::string("\"Smith\",\"T\"\n\"Jones\",\"F\"\n"));
    return 0;
}
