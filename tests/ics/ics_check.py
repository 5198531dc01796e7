"""lxport's iCalendar read back with Python's icalendar library.

  ics_check.py LXPORT MKADB REALDATA-DIR

The books that mkadb writes (every kind of record; a week that starts on
Sunday or on Monday) and the palmtop's APPT.ADB, when present, must
parse, and every component must hold what RFC 5545 requires: UID and a
UTC DTSTAMP, floating date-times, DTEND and DUE later than DTSTART,
ACTION, TRIGGER and DESCRIPTION in each alarm; EXDATE only beside an
RRULE, WKST in every weekly rule.  The recurrence rules expand (with
python-dateutil, which icalendar needs) to the dates the repeat blocks
mean, and texts come back as code page 850 decodes them.  calcurse and
khal, where installed, import every item.  Exits 77, counted as skipped,
without icalendar.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import icalendar
    from dateutil import rrule
except ImportError as e:
    print("skipped: %s (.ci/install-tools ical installs it)" % e)
    sys.exit(77)

LXPORT, MKADB, REALDATA_DIR = sys.argv[1:4]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []
APPT = os.path.join(REALDATA_DIR, "APPT.ADB")


def export_text(make_book):
    """lxport --ics on the book that make_book(path) writes: (bytes, stderr)."""
    folder = tempfile.mkdtemp()
    try:
        make_book(os.path.join(folder, "BOOK.ADB"))
        run = subprocess.run(WRAPPER + [LXPORT, "--ics", "BOOK.ADB"], cwd=folder,
                             capture_output=True)
    finally:
        shutil.rmtree(folder)
    if run.returncode != 0:
        raise AssertionError("lxport failed: %r" % run.stderr)
    return run.stdout, run.stderr.decode()


def export(make_book):
    """The calendar of the book that make_book(path) writes, parsed, and stderr."""
    text, err = export_text(make_book)
    return icalendar.Calendar.from_ical(text), err


def every_kind_book(path):
    subprocess.run(WRAPPER + [MKADB, path], check=True)


def week_start_book(day):
    return lambda path: subprocess.run(WRAPPER + [MKADB, path, day], check=True)


def appt_book(path):
    shutil.copyfile(APPT, path)


def items(cal):
    return [c for c in cal.subcomponents if c.name in ("VEVENT", "VTODO")]


def by_summary(cal):
    return {str(c["SUMMARY"]): c for c in items(cal)}


def occurrences(comp, count):
    """The first count dates the component's RRULE and EXDATEs give."""
    start = comp.decoded("DTSTART")
    if not isinstance(start, datetime.datetime):
        start = datetime.datetime(start.year, start.month, start.day)
    rule = comp["RRULE"].to_ical().decode()
    dates = rrule.rruleset()
    dates.rrule(rrule.rrulestr(rule, dtstart=start))
    exdates = comp.get("EXDATE", [])
    for ex in exdates if isinstance(exdates, list) else [exdates]:
        for d in ex.dts:
            value = d.dt
            if not isinstance(value, datetime.datetime):
                value = datetime.datetime(value.year, value.month, value.day)
            dates.exdate(value)
    return [d for _, d in zip(range(count), dates)]


class RequiredProperties:
    """What every calendar lxport writes must hold."""

    def check_calendar(self, cal):
        self.assertEqual(cal["VERSION"], "2.0")
        self.assertIn("lxport", str(cal["PRODID"]))
        uids = [str(c["UID"]) for c in items(cal)]
        self.assertEqual(len(uids), len(set(uids)))
        for comp in items(cal):
            with self.subTest(uid=str(comp["UID"])):
                stamp = comp.decoded("DTSTAMP")
                self.assertIsNotNone(stamp.tzinfo)
                self.assertEqual(stamp.utcoffset(), datetime.timedelta(0))
                start = comp.decoded("DTSTART")
                if isinstance(start, datetime.datetime):
                    self.assertIsNone(start.tzinfo)       # floating local time
                for later in ("DTEND", "DUE"):
                    if later in comp:
                        end = comp.decoded(later)
                        self.assertIs(type(end), type(start))
                        self.assertGreater(end, start)
                if "COMPLETED" in comp:
                    self.assertEqual(comp.decoded("COMPLETED").utcoffset(), datetime.timedelta(0))
                if "EXDATE" in comp:
                    self.assertIn("RRULE", comp)
                if "RRULE" in comp and comp["RRULE"]["FREQ"] == ["WEEKLY"]:
                    self.assertIn("WKST", comp["RRULE"])
                if comp.name == "VTODO":
                    self.assertIn("X-HP100LX-DUE-DAYS", comp)
                for alarm in comp.walk("VALARM"):
                    self.assertEqual(alarm["ACTION"], "DISPLAY")
                    self.assertIn("DESCRIPTION", alarm)
                    self.assertLessEqual(alarm.decoded("TRIGGER"), datetime.timedelta(0))


class EveryKind(RequiredProperties, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cal, cls.err = export(every_kind_book)
        cls.items = by_summary(cls.cal)

    def test_required_properties(self):
        self.check_calendar(self.cal)
        self.assertEqual(len(items(self.cal)), 10)

    def test_weekly_rule_skips_its_deleted_occurrence(self):
        comp = self.items["Team, weekly"]
        self.assertEqual([d.strftime("%m-%d %H:%M") for d in occurrences(comp, 20)],
                         ["07-05 09:00", "07-07 09:00", "07-19 09:00", "08-02 09:00",
                          "08-04 09:00", "08-16 09:00", "08-18 09:00", "08-30 09:00"])

    def test_yearly_event_skips_its_deleted_year(self):
        comp = self.items["Independence Day"]
        self.assertEqual([d.date().isoformat() for d in occurrences(comp, 3)],
                         ["1993-07-04", "1994-07-04", "1996-07-04"])
        self.assertEqual(comp.decoded("DTEND") - comp.decoded("DTSTART"),
                         datetime.timedelta(days=1))

    def test_monthly_to_do_ends_with_its_range(self):
        dates = occurrences(self.items["Water plants"], 20)
        self.assertEqual(len(dates), 12)
        self.assertEqual(dates[-1].date().isoformat(), "1994-06-15")

    def test_note_keeps_its_lines_commas_and_quotes(self):
        self.assertEqual(str(self.items["Team, weekly"]["DESCRIPTION"]),
                         'Agenda:\nbudget, plans; "misc"\n\\end')

    def test_texts_come_back_as_code_page_850_decodes_them(self):
        upper = bytes(range(0x80, 0x100)).decode("cp850")
        self.assertIn(upper, self.items)
        self.assertIn("Caf\u00e9 \u00fcber Z\u00fcrich; \u00a3 5", self.items)
        self.assertEqual(str(self.items["Caf\u00e9 \u00fcber Z\u00fcrich; \u00a3 5"]["LOCATION"]),
                         "Stra\u00dfe 1, Gen\u00e8ve")

    def test_to_dos_and_alarms(self):
        done = self.items["Pay rent"]
        self.assertEqual(done["STATUS"], "COMPLETED")
        self.assertEqual(done.decoded("COMPLETED").date().isoformat(), "1993-07-03")
        self.assertEqual(done["PRIORITY"], 2)
        today = self.items["Call back"]
        self.assertEqual(today.decoded("DTSTART").isoformat(), "1993-07-06")
        self.assertNotIn("DUE", today)
        self.assertEqual(str(today["X-HP100LX-DUE-DAYS"]), "1")
        self.assertEqual(self.items["Trip"].walk("VALARM"), [])
        self.assertEqual(self.items["Team, weekly"].walk("VALARM")[0].decoded("TRIGGER"),
                         datetime.timedelta(minutes=-5))

    def test_custom_repeat_is_kept_whole_with_a_warning(self):
        custom = self.items["Custom"]
        self.assertNotIn("RRULE", custom)
        self.assertNotIn("EXDATE", custom)
        self.assertEqual(str(custom["X-HP100LX-REPEAT"]),
                         "32,019105FF0F5D06045D0B1E015D060F00")
        self.assertEqual(str(custom["X-HP100LX-EXDATE"]), "19930716=00")
        self.assertEqual(self.err, "lxport: BOOK.ADB: warning: appointment record 8: custom repeat "
                         "(days 0x91, weeks 0x05, months 0x0FFF) kept in X-HP100LX-REPEAT, "
                         "without an RRULE\n")


class WeekStart(RequiredProperties, unittest.TestCase):
    """Monday and Sunday every other week, from Sunday 2024-03-03."""

    def dates(self, day):
        cal, err = export(week_start_book(day))
        self.assertEqual(err, "")
        self.check_calendar(cal)
        return [d.strftime("%m-%d") for d in occurrences(items(cal)[0], 20)]

    def test_week_from_sunday(self):
        self.assertEqual(self.dates("sunday"), ["03-03", "03-04", "03-17", "03-18", "03-31"])

    def test_week_from_monday(self):
        self.assertEqual(self.dates("monday"), ["03-03", "03-11", "03-17", "03-25", "03-31"])


def calendar_file(make_book, folder):
    path = os.path.join(folder, "book.ics")
    with open(path, "wb") as f:
        f.write(export_text(make_book)[0])
    return path


@unittest.skipUnless(shutil.which("calcurse"), "calcurse not installed")
class Calcurse(unittest.TestCase):
    """calcurse drops an item whose EXDATE stands without an RRULE."""

    def test_imports_every_item(self):
        folder = tempfile.mkdtemp()
        try:
            path = calendar_file(every_kind_book, folder)
            os.mkdir(os.path.join(folder, "data"))
            run = subprocess.run(["calcurse", "-D", os.path.join(folder, "data"), "-i", path],
                                 capture_output=True, text=True)
        finally:
            shutil.rmtree(folder)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("4 apps / 2 events / 4 todos / 0 skipped", run.stdout)


@unittest.skipUnless(shutil.which("khal"), "khal not installed")
class Khal(unittest.TestCase):
    def test_reads_every_event(self):
        folder = tempfile.mkdtemp()
        try:
            path = calendar_file(every_kind_book, folder)
            os.mkdir(os.path.join(folder, "cal"))
            config = os.path.join(folder, "khal.conf")
            with open(config, "w") as f:
                f.write("[calendars]\n[[book]]\npath = %s\n" % os.path.join(folder, "cal"))
            run = subprocess.run(["khal", "-c", config, "printics", path],
                                 capture_output=True, text=True)
        finally:
            shutil.rmtree(folder)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertTrue(run.stdout.startswith("6 events found in "), run.stdout)


@unittest.skipUnless(os.path.exists(APPT), "no " + APPT)
class PalmtopFile(RequiredProperties, unittest.TestCase):
    def test_every_appointment_alarm_note_and_to_do(self):
        cal, err = export(appt_book)
        self.assertEqual(err, "")
        self.check_calendar(cal)
        self.assertEqual([(c.name, str(c["SUMMARY"])) for c in items(cal)],
                         [("VEVENT", "Hello there"), ("VEVENT", "Call Dentist"),
                          ("VEVENT", "See somebody about something"),
                          ("VTODO", "Get Horse book"), ("VTODO", "Upload Chord Magic"),
                          ("VTODO", "No carry over")])
        self.assertEqual(len(cal.walk("VALARM")), 3)
        self.assertEqual(str(by_summary(cal)["Call Dentist"]["DESCRIPTION"]), "113 Jolly lane")
        self.assertEqual(by_summary(cal)["Upload Chord Magic"].decoded("DUE").isoformat(),
                         "1993-08-05")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
