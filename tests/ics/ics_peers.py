"""Calendars that other programs wrote, read into an appointment book.

  ics_peers.py LXPORT MKADB

calcurse's and khal's exports (of the calendar lxport exported from the
book of every kind that mkadb writes, and of items made in khal itself)
and calendars written with Python's icalendar (zoned and UTC times, a
COUNT, several alarms, rules a book cannot hold) go into a book with
lxport --ics --replace; the book's own calendar must hold the same items,
the warnings must name what was left out, and --strict must refuse what
a warning would name.  Each program that is not installed skips its
tests (.ci/install-tools ical installs them); without icalendar the
script exits 77, counted as skipped.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import icalendar
except ImportError as e:
    print("skipped: %s (.ci/install-tools ical installs it)" % e)
    sys.exit(77)

LXPORT, MKADB = sys.argv[1:3]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []
WARNING = re.compile(r"^lxport: in\.ics: warning: item .+: .+$")


class Folder:
    """A scratch folder with the book of every kind as BOOK.ADB."""

    def __init__(self):
        self.path = tempfile.mkdtemp()
        subprocess.run(WRAPPER + [MKADB, self.file("BOOK.ADB")], check=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def lxport(self, *args):
        return subprocess.run(WRAPPER + [LXPORT] + list(args), cwd=self.path,
                              capture_output=True)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def book_calendar(self):
        """lxport's export of BOOK.ADB."""
        run = self.lxport("--ics", "BOOK.ADB")
        assert run.returncode == 0, run.stderr
        return run.stdout

    def import_calendar(self, data, *args):
        """Reads data into NEW.ADB: (status, stderr lines, the new book's calendar)."""
        self.write("in.ics", data)
        if os.path.exists(self.file("NEW.ADB")):
            os.remove(self.file("NEW.ADB"))
        run = self.lxport("--ics", "--replace", *args, "BOOK.ADB", "in.ics", "NEW.ADB")
        err = run.stderr.decode().splitlines()
        if run.returncode != 0:
            assert not os.path.exists(self.file("NEW.ADB"))
            return run.returncode, err, None
        back = self.lxport("--ics", "NEW.ADB")
        assert back.returncode == 0, back.stderr
        return 0, err, icalendar.Calendar.from_ical(back.stdout)

    def remove(self):
        shutil.rmtree(self.path)


def components(cal, kinds=("VEVENT", "VTODO")):
    return [c for c in cal.walk() if c.name in kinds]


WEEKDAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]


def rule_of(comp):
    """The RRULE's parts, the week start left out, and the day of DTSTART
    where a rule takes it from there (as the book spells it out)."""
    rule = comp.get("RRULE")
    if rule is None:
        return None
    parts = {k: v for k, v in rule.items() if k != "WKST"}
    start = comp.decoded("DTSTART")
    freq = parts["FREQ"][0]
    if freq == "WEEKLY" and "BYDAY" not in parts:
        parts["BYDAY"] = [WEEKDAYS[start.weekday()]]
    if freq in ("MONTHLY", "YEARLY") and "BYDAY" not in parts and "BYMONTHDAY" not in parts:
        parts["BYMONTHDAY"] = [start.day]
    if freq == "YEARLY" and "BYMONTH" not in parts:
        parts["BYMONTH"] = [start.month]
    return sorted(parts.items())


def event_key(comp):
    """What a VEVENT says that the book keeps: times as wall-clock times."""
    start = comp.decoded("DTSTART")
    if "DTEND" in comp:
        end = comp.decoded("DTEND")
    elif "DURATION" in comp:
        end = start + comp.decoded("DURATION")
    elif isinstance(start, datetime.datetime):
        end = start
    else:
        end = start + datetime.timedelta(days=1)
    if isinstance(start, datetime.datetime) and start.tzinfo is not None:
        start, end = start.replace(tzinfo=None), end.replace(tzinfo=None)
    alarms = [a for a in comp.walk() if a.name == "VALARM"]
    trigger = alarms[0].decoded("TRIGGER") if alarms and "TRIGGER" in alarms[0] else None
    return (str(comp.get("SUMMARY")), start, end, str(comp.get("LOCATION", "")),
            str(comp.get("DESCRIPTION", "")), repr(rule_of(comp)), trigger)


def todo_key(comp):
    return (str(comp.get("SUMMARY")), str(comp.get("PRIORITY", "0")),
            str(comp.get("STATUS", "NEEDS-ACTION")), repr(rule_of(comp)))


def keys(cals):
    """The items of one calendar or of several, in an order of their own."""
    if not isinstance(cals, list):
        cals = [cals]
    events = [event_key(c) for cal in cals for c in components(cal, ("VEVENT",))]
    todos = [todo_key(c) for cal in cals for c in components(cal, ("VTODO",))]
    return sorted(events, key=repr), sorted(todos, key=repr)


def zoned(cals, zone):
    """The calendars' zoned times in zone; the book's own calendar has
    floating ones."""
    import zoneinfo
    tz = zoneinfo.ZoneInfo(zone)
    for cal in cals:
        for comp in components(cal, ("VEVENT",)):
            for prop in ("DTSTART", "DTEND"):
                if prop in comp:
                    value = comp.decoded(prop)
                    if isinstance(value, datetime.datetime) and value.tzinfo is not None:
                        comp[prop].dt = value.astimezone(tz)
    return cals


class PeerTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.remove()

    def expect_same_items(self, data, *args, zone=None):
        status, err, back = self.folder.import_calendar(data, *args)
        self.assertEqual(status, 0, err)
        for line in err:
            self.assertRegex(line, WARNING)
        source = icalendar.Calendar.from_ical(data, multiple=True)
        if zone:
            source = zoned(source, zone)
        self.assertEqual(keys(back), keys(source))
        # --strict refuses the calendar exactly when a warning was given.
        status, strict_err, _ = self.folder.import_calendar(data, "--strict", *args)
        self.assertEqual(status, 1 if err else 0, strict_err)
        return err


@unittest.skipUnless(shutil.which("calcurse"), "calcurse is not installed")
class Calcurse(PeerTest):
    def test_export_of_the_book_comes_back(self):
        data_dir = self.folder.file("calcurse")
        os.mkdir(data_dir)
        self.folder.write("book.ics", self.folder.book_calendar())
        subprocess.run(["calcurse", "-D", data_dir, "-q", "-i", self.folder.file("book.ics")],
                       check=True, capture_output=True)
        data = subprocess.run(["calcurse", "-D", data_dir, "-x"], check=True,
                              capture_output=True).stdout
        self.assertIn(b"PRODID:-//calcurse", data)
        # calcurse writes its alarms' TRIGGER as -P300S, which libical
        # refuses as no DURATION: it is read by hand as the 5 minutes it
        # means, and said so.
        self.assertIn(b"TRIGGER:-P300S", data)
        cal = icalendar.Calendar.from_ical(data.replace(b"TRIGGER:-P300S", b"TRIGGER:-PT5M"))
        # The description of 128 characters is cut at the field's 51.
        for comp in components(cal):
            if len(comp["SUMMARY"]) > 51:
                comp["SUMMARY"] = icalendar.vText(comp["SUMMARY"][:51])
        status, err, back = self.folder.import_calendar(data, "--timezone=UTC")
        self.assertEqual(status, 0, err)
        self.assertIn("lxport: in.ics: warning: item #9 (without UID): SUMMARY past its first "
                      "51 characters left out", err)
        for line in err:
            self.assertRegex(line, WARNING)
        self.assertEqual(keys(back), keys(cal))


@unittest.skipUnless(shutil.which("khal"), "khal is not installed")
class Khal(PeerTest):
    def khal(self, *args):
        return subprocess.run(["khal", "-c", self.folder.file("khal.conf")] + list(args),
                              check=True, capture_output=True)

    def test_items_made_and_imported_in_khal_come_back(self):
        vdir = self.folder.file("vdir")
        os.mkdir(vdir)
        self.folder.write("khal.conf", (
            "[calendars]\n[[home]]\npath = %s\ntype = calendar\n[locale]\n"
            "timeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n"
            "datetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
            "default_timezone = Europe/Berlin\nlocal_timezone = Europe/Berlin\n" % vdir).encode())
        self.khal("new", "-a", "home", "2024-03-05", "09:00", "10:00", "Dentist", "::",
                  "Bring the card")
        self.khal("new", "-a", "home", "--alarms", "15m", "-r", "weekly", "-l", "Gym",
                  "2024-03-06", "18:00", "19:00", "Training")
        self.khal("new", "-a", "home", "2024-03-08", "2024-03-10", "Fair")
        self.folder.write("book.ics", self.folder.book_calendar())
        self.khal("import", "--batch", "-a", "home", self.folder.file("book.ics"))
        data = b""
        for name in sorted(os.listdir(vdir)):
            with open(os.path.join(vdir, name), "rb") as f:
                data += f.read()
        self.assertIn(b"PRODID:-//PIMUTILS.ORG//NONSGML khal", data)
        self.assertIn(b"TZID=Europe/Berlin", data)
        # khal keeps VEVENTs only, one calendar a file: the book takes them
        # all, in its zone.
        self.expect_same_items(data, "--timezone=Europe/Berlin", zone="Europe/Berlin")


def written(*comps):
    cal = icalendar.Calendar()
    cal.add("prodid", "-//python icalendar//test//EN")
    cal.add("version", "2.0")
    for comp in comps:
        cal.add_component(comp)
    return cal.to_ical()


def event(uid, summary, start, end=None, **props):
    comp = icalendar.Event()
    comp.add("uid", uid)
    comp.add("dtstamp", datetime.datetime(2024, 3, 1, tzinfo=datetime.timezone.utc))
    comp.add("summary", summary)
    comp.add("dtstart", start)
    if end is not None:
        comp.add("dtend", end)
    for name, value in props.items():
        comp.add(name.replace("_", "-"), value)
    return comp


def alarm(minutes):
    comp = icalendar.Alarm()
    comp.add("action", "DISPLAY")
    comp.add("description", "reminder")
    comp.add("trigger", datetime.timedelta(minutes=-minutes))
    return comp


class IcalendarWritten(PeerTest):
    def test_zones_utc_count_and_alarms(self):
        # icalendar names a pytz zone by its name in TZID.
        import pytz
        ny = pytz.timezone("America/New_York")
        utc = datetime.timezone.utc
        zoned_event = event("zoned", "New York call", ny.localize(datetime.datetime(2024, 7, 5, 9)),
                            ny.localize(datetime.datetime(2024, 7, 5, 10)))
        utc_event = event("utc", "UTC call", datetime.datetime(2024, 3, 5, 8, 30, tzinfo=utc),
                          datetime.datetime(2024, 3, 5, 9, 0, tzinfo=utc))
        count = event("count", "Course", datetime.datetime(2024, 3, 5, 18, 0),
                      datetime.datetime(2024, 3, 5, 20, 0),
                      rrule={"freq": "weekly", "byday": ["TU", "TH"], "count": 6})
        alarms = event("alarms", "Flight", datetime.datetime(2024, 3, 9, 7, 0))
        alarms.add_component(alarm(30))
        alarms.add_component(alarm(120))
        todo = icalendar.Todo()
        todo.add("uid", "todo")
        todo.add("summary", "Taxes")
        todo.add("dtstart", datetime.date(2024, 3, 1))
        todo.add("due", datetime.date(2024, 4, 30))
        todo.add("priority", 2)
        data = written(zoned_event, utc_event, count, alarms, todo)
        status, err, back = self.folder.import_calendar(data, "--timezone=Europe/Berlin")
        self.assertEqual(status, 0, err)
        self.assertEqual(err, ["lxport: in.ics: warning: item alarms: 1 VALARM after the first "
                               "left out"])
        got = {str(c["SUMMARY"]): c for c in components(back)}
        self.assertEqual(got["New York call"].decoded("DTSTART"),
                         datetime.datetime(2024, 7, 5, 15, 0))
        self.assertEqual(got["UTC call"].decoded("DTEND"), datetime.datetime(2024, 3, 5, 10, 0))
        rule = got["Course"]["RRULE"]
        self.assertEqual((rule["FREQ"], rule["BYDAY"], rule["UNTIL"]),
                         (["WEEKLY"], ["TU", "TH"], [datetime.datetime(2024, 3, 21, 18, 0)]))
        trigger = [a for a in got["Flight"].walk() if a.name == "VALARM"][0].decoded("TRIGGER")
        self.assertEqual(trigger, datetime.timedelta(minutes=-30))
        self.assertEqual(got["Taxes"].decoded("DUE"), datetime.date(2024, 4, 30))
        self.assertEqual(str(got["Taxes"]["PRIORITY"]), "2")

    def test_rules_a_book_cannot_hold(self):
        workdays = event("lastworkday", "Report", datetime.datetime(2024, 3, 29, 16, 0),
                         rrule={"freq": "monthly", "byday": ["MO", "TU", "WE", "TH", "FR"],
                                "bysetpos": -1})
        extra = event("extra", "Lecture", datetime.datetime(2024, 3, 4, 10, 0),
                      rrule={"freq": "weekly"}, rdate=datetime.datetime(2024, 3, 7, 10, 0))
        data = written(workdays, extra)
        status, err, back = self.folder.import_calendar(data)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, [
            "lxport: in.ics: warning: item lastworkday: RRULE "
            "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1 (and its EXDATEs) left out",
            "lxport: in.ics: warning: item extra: RDATE left out"])
        got = {str(c["SUMMARY"]): c for c in components(back)}
        self.assertNotIn("RRULE", got["Report"])
        self.assertEqual(got["Lecture"]["RRULE"]["FREQ"], ["WEEKLY"])
        status, err, _ = self.folder.import_calendar(data, "--strict")
        self.assertEqual(status, 1)
        self.assertEqual(err, [
            "lxport: in.ics: item lastworkday: RRULE FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;"
            "BYSETPOS=-1 (and its EXDATEs) cannot be kept in an appointment book (--strict)"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
