<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AlertSettings</name>
    <message>
        <source>%1 threshold</source>
        <translation>Schwelle für %1</translation>
    </message>
    <message>
        <source>%1 for at least</source>
        <translation>%1 mindestens seit</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>Alerts (a desktop notification and a log line)</source>
        <translation>Warnungen (eine Desktop-Benachrichtigung und eine Protokollzeile)</translation>
    </message>
    <message>
        <source>at</source>
        <translation>ab</translation>
    </message>
    <message>
        <source>for at least</source>
        <translation>mindestens seit</translation>
    </message>
</context>
<context>
    <name>Alerts</name>
    <message>
        <source>CPU busy</source>
        <translation>CPU ausgelastet</translation>
    </message>
    <message>
        <source>Memory available</source>
        <translation>Verfügbarer Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Swap in use</source>
        <translation>Belegter Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>File system full</source>
        <translation>Dateisystem voll</translation>
    </message>
    <message>
        <source>Hottest CPU temperature</source>
        <translation>Höchste CPU-Temperatur</translation>
    </message>
    <message>
        <source>Memory pressure (some, 10 s)</source>
        <translation>Speicherdruck (teilweise, 10 s)</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1: %2 for %3 (threshold %4)</source>
        <translation>%1: %2 seit %3 (Schwelle %4)</translation>
    </message>
    <message>
        <source>%1: %2 (threshold %3)</source>
        <translation>%1: %2 (Schwelle %3)</translation>
    </message>
    <message>
        <source>Alert: %1</source>
        <translation>Warnung: %1</translation>
    </message>
</context>
<context>
    <name>Battery</name>
    <message>
        <source>charging</source>
        <translation>wird geladen</translation>
    </message>
    <message>
        <source>discharging</source>
        <translation>wird entladen</translation>
    </message>
    <message>
        <source>not charging</source>
        <translation>lädt nicht</translation>
    </message>
    <message>
        <source>full</source>
        <translation>voll</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>full in %1</source>
        <translation>voll in %1</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Akku</translation>
    </message>
    <message>
        <source>Battery %1</source>
        <translation>Akku %1</translation>
    </message>
    <message>
        <source>health %1</source>
        <translation>Zustand %1</translation>
    </message>
    <message>
        <source>Batteries</source>
        <translation>Akkus</translation>
    </message>
</context>
<context>
    <name>CpuTab</name>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Show Per-Core CPU</source>
        <translation>CPU je Kern anzeigen</translation>
    </message>
    <message>
        <source>CPU History</source>
        <translation>CPU-Verlauf</translation>
    </message>
    <message>
        <source>CPU load</source>
        <translation>CPU-Last</translation>
    </message>
    <message>
        <source>CPU history graph</source>
        <translation>CPU-Verlaufsgrafik</translation>
    </message>
    <message>
        <source>Per-core CPU load</source>
        <translation>CPU-Last je Kern</translation>
    </message>
</context>
<context>
    <name>DiskTab</name>
    <message>
        <source>Disk: %1 read | %2 write</source>
        <translation>Datenträger: %1 lesen | %2 schreiben</translation>
    </message>
    <message>
        <source>not responding</source>
        <translation>antwortet nicht</translation>
    </message>
    <message>
        <source>read</source>
        <translation>lesen</translation>
    </message>
    <message>
        <source>write</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Auslastung</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Mounted on</source>
        <translation>Eingehängt in</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Used</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Belegung</translation>
    </message>
    <message>
        <source>Disk throughput</source>
        <translation>Datenträgerdurchsatz</translation>
    </message>
    <message>
        <source>Disk history graph, read in red, write in cyan</source>
        <translation>Datenträger-Verlaufsgrafik, Lesen in Rot, Schreiben in Cyan</translation>
    </message>
    <message>
        <source>Disks</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>File systems</source>
        <translation>Dateisysteme</translation>
    </message>
    <message>
        <source>Disk History (read=red, write=cyan)</source>
        <translation>Datenträgerverlauf (Lesen=rot, Schreiben=cyan)</translation>
    </message>
    <message>
        <source>File Systems</source>
        <translation>Dateisysteme</translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>No snapshots to export.</source>
        <translation>Keine Schnappschüsse zum Exportieren.</translation>
    </message>
    <message>
        <source>No snapshot selected.</source>
        <translation>Kein Schnappschuss ausgewählt.</translation>
    </message>
    <message>
        <source>Export JSON</source>
        <translation>JSON exportieren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Export HTML</source>
        <translation>HTML exportieren</translation>
    </message>
</context>
<context>
    <name>FleetTab</name>
    <message>
        <source>Fleet</source>
        <translation>Flotte</translation>
    </message>
    <message>
        <source>http://prometheus.example.net:9090</source>
        <translation>http://prometheus.example.net:9090</translation>
    </message>
    <message>
        <source>Prometheus server address</source>
        <translation>Adresse des Prometheus-Servers</translation>
    </message>
    <message>
        <source>every host that exports telvix_build_info</source>
        <translation>jeder Rechner, der telvix_build_info exportiert</translation>
    </message>
    <message>
        <source>Job whose hosts are listed</source>
        <translation>Job, dessen Rechner aufgelistet werden</translation>
    </message>
    <message>
        <source>Fleet (the hosts a Prometheus server scrapes)</source>
        <translation>Flotte (die Rechner, die ein Prometheus-Server abfragt)</translation>
    </message>
    <message>
        <source>Prometheus &amp;server:</source>
        <translation>Prometheus-&amp;Server:</translation>
    </message>
    <message>
        <source>&amp;Job:</source>
        <translation>&amp;Job:</translation>
    </message>
</context>
<context>
    <name>GpuTab</name>
    <message>
        <source>Busy</source>
        <translation>Auslastung</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Leistung</translation>
    </message>
    <message>
        <source>%1 graph of %2</source>
        <translation>%1-Grafik von %2</translation>
    </message>
    <message>
        <source>Busy: %1</source>
        <translation>Auslastung: %1</translation>
    </message>
    <message>
        <source>Memory: %1 of %2</source>
        <translation>Speicher: %1 von %2</translation>
    </message>
    <message>
        <source>Memory: %1</source>
        <translation>Speicher: %1</translation>
    </message>
    <message>
        <source>Temperature: %1</source>
        <translation>Temperatur: %1</translation>
    </message>
    <message>
        <source>Power: %1</source>
        <translation>Leistung: %1</translation>
    </message>
    <message>
        <source>No GPU readings yet: they come with monitoring.</source>
        <translation>Noch keine GPU-Messwerte: Sie kommen mit der Überwachung.</translation>
    </message>
    <message>
        <source>GPUs</source>
        <translation>GPUs</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Prozess</translation>
    </message>
    <message>
        <source>GPU</source>
        <translation>GPU</translation>
    </message>
    <message>
        <source>GPU memory</source>
        <translation>GPU-Speicher</translation>
    </message>
    <message>
        <source>Processes&apos; GPU memory</source>
        <translation>GPU-Speicher der Prozesse</translation>
    </message>
    <message>
        <source>Processes&apos; GPU memory (where the driver reports it)</source>
        <translation>GPU-Speicher der Prozesse (wo der Treiber ihn meldet)</translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Status lamp</source>
        <translation>Statusleuchte</translation>
    </message>
    <message>
        <source>Monitoring state</source>
        <translation>Überwachungszustand</translation>
    </message>
    <message>
        <source>Snapshots: %1</source>
        <translation>Schnappschüsse: %1</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
</context>
<context>
    <name>HistoryTab</name>
    <message>
        <source>top: %1 %2</source>
        <translation>oben: %1 %2</translation>
    </message>
    <message>
        <source>Top processes at %1</source>
        <translation>Top-Prozesse um %1</translation>
    </message>
    <message>
        <source>No processes were recorded at %1.</source>
        <translation>Um %1 wurden keine Prozesse aufgezeichnet.</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Disk I/O</source>
        <translation>Datenträger-E/A</translation>
    </message>
    <message>
        <source>No snapshot selected.</source>
        <translation>Kein Schnappschuss ausgewählt.</translation>
    </message>
    <message>
        <source>No snapshots to export.</source>
        <translation>Keine Schnappschüsse zum Exportieren.</translation>
    </message>
    <message>
        <source>Export Range CSV</source>
        <translation>Zeitraum als CSV exportieren</translation>
    </message>
    <message>
        <source>There is no history to export yet.</source>
        <translation>Es gibt noch keinen Verlauf zum Exportieren.</translation>
    </message>
    <message>
        <source>The export file could not be written.</source>
        <translation>Die Exportdatei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Opening the history…</source>
        <translation>Verlauf wird geöffnet …</translation>
    </message>
    <message>
        <source>Recording history.</source>
        <translation>Verlauf wird aufgezeichnet.</translation>
    </message>
    <message>
        <source>History on disk: %1</source>
        <translation>Verlauf auf dem Datenträger: %1</translation>
    </message>
    <message>
        <source>History recording is off.</source>
        <translation>Die Verlaufsaufzeichnung ist aus.</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Letzte Stunde</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <translation>Letzte 24 Stunden</translation>
    </message>
    <message>
        <source>Last 7 days</source>
        <translation>Letzte 7 Tage</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>Letzte 30 Tage</translation>
    </message>
    <message>
        <source>History range</source>
        <translation>Verlaufszeitraum</translation>
    </message>
    <message>
        <source>Per sample</source>
        <translation>Je Messung</translation>
    </message>
    <message>
        <source>Per minute</source>
        <translation>Je Minute</translation>
    </message>
    <message>
        <source>Rows of the range export</source>
        <translation>Zeilen des Zeitraumexports</translation>
    </message>
    <message>
        <source>Export Range CSV…</source>
        <translation>Zeitraum als CSV …</translation>
    </message>
    <message>
        <source>History graph: minimum to maximum band, average line</source>
        <translation>Verlaufsgrafik: Band von Minimum bis Maximum, Linie des Mittelwerts</translation>
    </message>
    <message>
        <source>Find a process</source>
        <translation>Prozess suchen</translation>
    </message>
    <message>
        <source>A name or part of a command line: its share of CPU and memory, in the minutes it was among the top processes</source>
        <translation>Ein Name oder Teil einer Befehlszeile: sein Anteil an CPU und Speicher in den Minuten, in denen er unter den Top-Prozessen war</translation>
    </message>
    <message>
        <source>Pinned minute</source>
        <translation>Angeheftete Minute</translation>
    </message>
    <message>
        <source>By</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Peak memory</source>
        <translation>Höchster Speicher</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Top processes of the pinned minute</source>
        <translation>Top-Prozesse der angehefteten Minute</translation>
    </message>
    <message>
        <source>Snapshots of earlier runs by day</source>
        <translation>Schnappschüsse früherer Läufe nach Tag</translation>
    </message>
    <message>
        <source>Export JSON</source>
        <translation>JSON exportieren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Export HTML</source>
        <translation>HTML exportieren</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Zeitraum:</translation>
    </message>
    <message>
        <source>Snapshots of earlier runs</source>
        <translation>Schnappschüsse früherer Läufe</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Record history</source>
        <translation>Verlauf aufzeichnen</translation>
    </message>
    <message>
        <source>Record other users&apos; command lines</source>
        <translation>Befehlszeilen anderer Benutzer aufzeichnen</translation>
    </message>
    <message>
        <source>The top processes of each minute keep other users&apos; command lines, not only their names. Always so when Telvix runs as root.</source>
        <translation>Die Top-Prozesse jeder Minute behalten die Befehlszeilen anderer Benutzer, nicht nur ihre Namen. Immer so, wenn Telvix als root läuft.</translation>
    </message>
    <message>
        <source> h</source>
        <translation> h</translation>
    </message>
    <message>
        <source>Keep every sample for</source>
        <translation>Jede Messung behalten für</translation>
    </message>
    <message>
        <source> days</source>
        <translation> Tage</translation>
    </message>
    <message>
        <source>Keep per-minute rows for</source>
        <translation>Minutenzeilen behalten für</translation>
    </message>
    <message>
        <source>ever</source>
        <translation>immer</translation>
    </message>
    <message>
        <source>Keep snapshots for</source>
        <translation>Schnappschüsse behalten für</translation>
    </message>
    <message>
        <source>Clear History…</source>
        <translation>Verlauf löschen …</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Delete every recorded sample and snapshot?</source>
        <translation>Alle aufgezeichneten Messungen und Schnappschüsse löschen?</translation>
    </message>
</context>
<context>
    <name>LoggingTab</name>
    <message>
        <source>Logging</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Generating Snapshot</source>
        <translation>Schnappschuss wird erstellt</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>[Pause Interval]</source>
        <translation>[Pause im Intervall]</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>Run snapshot immediately on start</source>
        <translation>Beim Start sofort einen Schnappschuss aufnehmen</translation>
    </message>
    <message>
        <source>Start Logging</source>
        <translation>Protokoll starten</translation>
    </message>
    <message>
        <source>Stop Logging</source>
        <translation>Protokoll anhalten</translation>
    </message>
    <message>
        <source>Logging events will appear here.
</source>
        <translation>Protokollereignisse erscheinen hier.
</translation>
    </message>
    <message>
        <source>Interval (seconds)</source>
        <translation>Intervall (Sekunden)</translation>
    </message>
    <message>
        <source>Stop after (seconds, optional)</source>
        <translation>Anhalten nach (Sekunden, optional)</translation>
    </message>
    <message>
        <source>System Log</source>
        <translation>Systemprotokoll</translation>
    </message>
    <message>
        <source>Logging events</source>
        <translation>Protokollereignisse</translation>
    </message>
    <message>
        <source>Snapshot Logging</source>
        <translation>Schnappschuss-Protokollierung</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Snapshot Captured</source>
        <translation>Schnappschuss aufgenommen</translation>
    </message>
    <message>
        <source>snapshot skipped (no telemetry yet)</source>
        <translation>Schnappschuss übersprungen (noch keine Messwerte)</translation>
    </message>
    <message>
        <source>RUNNING (%1)</source>
        <translation>LÄUFT (%1)</translation>
    </message>
    <message>
        <source>Invalid interval seconds.</source>
        <translation>Ungültige Intervallsekunden.</translation>
    </message>
    <message>
        <source>Invalid stop-after seconds.</source>
        <translation>Ungültige Sekunden für „Anhalten nach“.</translation>
    </message>
    <message>
        <source>log scheduler started (every %1s)</source>
        <translation>Protokollplaner gestartet (alle %1 s)</translation>
    </message>
    <message>
        <source>Logging stopped</source>
        <translation>Protokoll angehalten</translation>
    </message>
</context>
<context>
    <name>MemoryTab</name>
    <message>
        <source>Memory: %1 of %2</source>
        <translation>Arbeitsspeicher: %1 von %2</translation>
    </message>
    <message>
        <source>Swap: %1 of %2</source>
        <translation>Auslagerungsspeicher: %1 von %2</translation>
    </message>
    <message>
        <source>No swap</source>
        <translation>Kein Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Memory use</source>
        <translation>Arbeitsspeicherbelegung</translation>
    </message>
    <message>
        <source>Memory history graph</source>
        <translation>Arbeitsspeicher-Verlaufsgrafik</translation>
    </message>
    <message>
        <source>Swap use</source>
        <translation>Belegung des Auslagerungsspeichers</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Memory History</source>
        <translation>Arbeitsspeicherverlauf</translation>
    </message>
</context>
<context>
    <name>Metrics</name>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Network upload</source>
        <translation>Netzwerk hochladen</translation>
    </message>
    <message>
        <source>Network download</source>
        <translation>Netzwerk herunterladen</translation>
    </message>
    <message>
        <source>Disk read</source>
        <translation>Datenträger lesen</translation>
    </message>
    <message>
        <source>Disk write</source>
        <translation>Datenträger schreiben</translation>
    </message>
    <message>
        <source>Hottest processor</source>
        <translation>Heißester Prozessor</translation>
    </message>
    <message>
        <source>CPU pressure, some, last 10 s</source>
        <translation>CPU-Druck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>CPU pressure, full, last 10 s</source>
        <translation>CPU-Druck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>Memory pressure, some, last 10 s</source>
        <translation>Speicherdruck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>Memory pressure, full, last 10 s</source>
        <translation>Speicherdruck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>I/O pressure, some, last 10 s</source>
        <translation>E/A-Druck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>I/O pressure, full, last 10 s</source>
        <translation>E/A-Druck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>CPU stalled, some</source>
        <translation>CPU blockiert, teilweise</translation>
    </message>
    <message>
        <source>CPU stalled, full</source>
        <translation>CPU blockiert, vollständig</translation>
    </message>
    <message>
        <source>Memory stalled, some</source>
        <translation>Speicher blockiert, teilweise</translation>
    </message>
    <message>
        <source>Memory stalled, full</source>
        <translation>Speicher blockiert, vollständig</translation>
    </message>
    <message>
        <source>I/O stalled, some</source>
        <translation>E/A blockiert, teilweise</translation>
    </message>
    <message>
        <source>I/O stalled, full</source>
        <translation>E/A blockiert, vollständig</translation>
    </message>
    <message>
        <source>CPU stalled since boot, some</source>
        <translation>CPU blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>CPU stalled since boot, full</source>
        <translation>CPU blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>Memory stalled since boot, some</source>
        <translation>Speicher blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>Memory stalled since boot, full</source>
        <translation>Speicher blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>I/O stalled since boot, some</source>
        <translation>E/A blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>I/O stalled since boot, full</source>
        <translation>E/A blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Battery charge</source>
        <translation>Akkuladung</translation>
    </message>
    <message>
        <source>Battery power</source>
        <translation>Akkuleistung</translation>
    </message>
    <message>
        <source>Battery time to empty</source>
        <translation>Akku leer in</translation>
    </message>
    <message>
        <source>Battery time to full</source>
        <translation>Akku voll in</translation>
    </message>
    <message>
        <source>Busiest GPU</source>
        <translation>Am stärksten ausgelastete GPU</translation>
    </message>
    <message>
        <source>GPU memory used</source>
        <translation>Belegter GPU-Speicher</translation>
    </message>
    <message>
        <source>Hottest GPU</source>
        <translation>Heißeste GPU</translation>
    </message>
    <message>
        <source>GPU power</source>
        <translation>GPU-Leistung</translation>
    </message>
    <message>
        <source>Network (down red, up cyan)</source>
        <translation>Netzwerk (herunter rot, hoch cyan)</translation>
    </message>
    <message>
        <source>Disk (read red, write cyan)</source>
        <translation>Datenträger (lesen rot, schreiben cyan)</translation>
    </message>
    <message>
        <source>CPU stalled time (some red, full cyan)</source>
        <translation>CPU-Blockadezeit (teilweise rot, vollständig cyan)</translation>
    </message>
    <message>
        <source>Memory stalled time (some red, full cyan)</source>
        <translation>Speicher-Blockadezeit (teilweise rot, vollständig cyan)</translation>
    </message>
    <message>
        <source>I/O stalled time (some red, full cyan)</source>
        <translation>E/A-Blockadezeit (teilweise rot, vollständig cyan)</translation>
    </message>
    <message>
        <source>GPU (busiest)</source>
        <translation>GPU (am stärksten ausgelastet)</translation>
    </message>
    <message>
        <source>Fastest fan</source>
        <translation>Schnellster Lüfter</translation>
    </message>
</context>
<context>
    <name>NetworkTab</name>
    <message>
        <source>Net: %1 B/s down | %2 B/s up</source>
        <translation>Netz: %1 B/s herunter | %2 B/s hoch</translation>
    </message>
    <message>
        <source>%1 (local)</source>
        <translation>%1 (lokal)</translation>
    </message>
    <message>
        <source>Network throughput</source>
        <translation>Netzwerkdurchsatz</translation>
    </message>
    <message>
        <source>Network history graph, download in red, upload in cyan</source>
        <translation>Netzwerk-Verlaufsgrafik, Herunterladen in Rot, Hochladen in Cyan</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Herunter</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Network interfaces</source>
        <translation>Netzwerkschnittstellen</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Network History (down=red, up=cyan)</source>
        <translation>Netzwerkverlauf (herunter=rot, hoch=cyan)</translation>
    </message>
    <message>
        <source>Interfaces</source>
        <translation>Schnittstellen</translation>
    </message>
</context>
<context>
    <name>OverviewTab</name>
    <message>
        <source>Swap: %1</source>
        <translation>Auslagerungsspeicher: %1</translation>
    </message>
    <message>
        <source>No swap</source>
        <translation>Kein Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Hottest processor: %1</source>
        <translation>Heißester Prozessor: %1</translation>
    </message>
    <message>
        <source>Pressure, some, last 10 s: CPU %1 · Memory %2 · I/O %3</source>
        <translation>Druck, teilweise, letzte 10 s: CPU %1 · Speicher %2 · E/A %3</translation>
    </message>
    <message>
        <source>CPU history graph</source>
        <translation>CPU-Verlaufsgrafik</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Memory history graph</source>
        <translation>Arbeitsspeicher-Verlaufsgrafik</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Network history graph, download in red, upload in cyan</source>
        <translation>Netzwerk-Verlaufsgrafik, Herunterladen in Rot, Hochladen in Cyan</translation>
    </message>
    <message>
        <source>Disk history graph, read in red, write in cyan</source>
        <translation>Datenträger-Verlaufsgrafik, Lesen in Rot, Schreiben in Cyan</translation>
    </message>
    <message>
        <source>read</source>
        <translation>lesen</translation>
    </message>
    <message>
        <source>write</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Hottest processor</source>
        <translation>Heißester Prozessor</translation>
    </message>
    <message>
        <source>Pressure</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Prozess</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Busiest processes</source>
        <translation>Aktivste Prozesse</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Network (down=red, up=cyan)</source>
        <translation>Netzwerk (herunter=rot, hoch=cyan)</translation>
    </message>
    <message>
        <source>Disk (read=red, write=cyan)</source>
        <translation>Datenträger (lesen=rot, schreiben=cyan)</translation>
    </message>
    <message>
        <source>Busiest Processes</source>
        <translation>Aktivste Prozesse</translation>
    </message>
</context>
<context>
    <name>PerCore</name>
    <message>
        <source>Core %1</source>
        <translation>Kern %1</translation>
    </message>
    <message>
        <source>Per-core CPU load</source>
        <translation>CPU-Last je Kern</translation>
    </message>
</context>
<context>
    <name>ProcessColumns</name>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>CPU %</source>
        <translation>CPU %</translation>
    </message>
    <message>
        <source>CPU % (one core)</source>
        <translation>CPU % (ein Kern)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Sleeping</source>
        <translation>Schlafend</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Parent PID</source>
        <translation>Eltern-PID</translation>
    </message>
    <message>
        <source>Nice</source>
        <translation>Nice</translation>
    </message>
    <message>
        <source>Nice </source>
        <translation>Nice </translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>CPU time</source>
        <translation>CPU-Zeit</translation>
    </message>
    <message>
        <source>Shared memory</source>
        <translation>Gemeinsamer Speicher</translation>
    </message>
    <message>
        <source>Virtual memory</source>
        <translation>Virtueller Speicher</translation>
    </message>
    <message>
        <source>Disk read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Disk write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Control group</source>
        <translation>Control Group</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Laufend</translation>
    </message>
    <message>
        <source>Disk sleep</source>
        <translation>Ununterbrechbar</translation>
    </message>
    <message>
        <source>Zombie</source>
        <translation>Zombie</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Tracing stop</source>
        <translation>Angehalten (Ablaufverfolgung)</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Untätig</translation>
    </message>
    <message>
        <source>Dead</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Parked</source>
        <translation>Geparkt</translation>
    </message>
    <message>
        <source>Waking</source>
        <translation>Aufwachend</translation>
    </message>
    <message>
        <source>Its I/O counters cannot be read</source>
        <translation>Seine E/A-Zähler können nicht gelesen werden</translation>
    </message>
    <message>
        <source>CPU % (whole machine)</source>
        <translation>CPU % (ganzer Rechner)</translation>
    </message>
</context>
<context>
    <name>ProcessesTab</name>
    <message>
        <source>Press Start to list the processes.</source>
        <translation>Drücken Sie „Starten“, um die Prozesse aufzulisten.</translation>
    </message>
    <message>
        <source>Processes</source>
        <translation>Prozesse</translation>
    </message>
</context>
<context>
    <name>QuitFlow</name>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quit Telvix now?</source>
        <translation>Telvix jetzt beenden?</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <source>Snapshot logging is running; quitting stops it.</source>
        <translation>Die Schnappschuss-Protokollierung läuft; Beenden hält sie an.</translation>
    </message>
    <message>
        <source>An export is being written; quitting cancels it and leaves the file as it was.</source>
        <translation>Ein Export wird geschrieben; Beenden bricht ihn ab und lässt die Datei, wie sie war.</translation>
    </message>
    <message>
        <source>%1 exports are being written; quitting cancels them and leaves the files as they were.</source>
        <translation>%1 Exporte werden geschrieben; Beenden bricht sie ab und lässt die Dateien, wie sie waren.</translation>
    </message>
</context>
<context>
    <name>Sensors</name>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>Fans, voltages and power</source>
        <translation>Lüfter, Spannungen und Leistung</translation>
    </message>
    <message>
        <source>Fans, Voltages and Power</source>
        <translation>Lüfter, Spannungen und Leistung</translation>
    </message>
</context>
<context>
    <name>SensorsTab</name>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
    <message>
        <source>No temperature sensors found.</source>
        <translation>Keine Temperatursensoren gefunden.</translation>
    </message>
    <message>
        <source>Hottest CPU</source>
        <translation>Heißeste CPU</translation>
    </message>
    <message>
        <source>Temperatures</source>
        <translation>Temperaturen</translation>
    </message>
    <message>
        <source>Hottest processor temperature graph</source>
        <translation>Temperaturgrafik des heißesten Prozessors</translation>
    </message>
    <message>
        <source>Hottest CPU Temperature History</source>
        <translation>Temperaturverlauf der heißesten CPU</translation>
    </message>
    <message>
        <source>Sensors</source>
        <translation>Sensoren</translation>
    </message>
</context>
<context>
    <name>SettingsTab</name>
    <message>
        <source>Include profile_text in snapshots (raw text)</source>
        <translation>profile_text in Schnappschüsse aufnehmen (Rohtext)</translation>
    </message>
    <message>
        <source>Include raw profiler dump inside profile JSON</source>
        <translation>Rohausgabe des Profils im Profil-JSON aufnehmen</translation>
    </message>
    <message>
        <source>Wrap profiler text (word wrap)</source>
        <translation>Profiltext umbrechen (Zeilenumbruch)</translation>
    </message>
    <message>
        <source>Show Per-Core CPU</source>
        <translation>CPU je Kern anzeigen</translation>
    </message>
    <message>
        <source>Start monitoring when Telvix opens</source>
        <translation>Überwachung beim Öffnen von Telvix starten</translation>
    </message>
    <message>
        <source>Ask before quitting while logging runs or an export is written</source>
        <translation>Vor dem Beenden fragen, solange protokolliert oder exportiert wird</translation>
    </message>
    <message>
        <source>&amp;Theme:</source>
        <translation>&amp;Farbschema:</translation>
    </message>
    <message>
        <source>Control Center</source>
        <translation>Steuerzentrale</translation>
    </message>
    <message>
        <source>Snapshot + export toggles (affects JSON/CSV output)</source>
        <translation>Schnappschuss- und Exportschalter (wirken auf JSON-/CSV-Ausgabe)</translation>
    </message>
    <message>
        <source>UI controls</source>
        <translation>Bedienoberfläche</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>Next tab</source>
        <translation>Nächster Reiter</translation>
    </message>
    <message>
        <source>Previous tab</source>
        <translation>Vorheriger Reiter</translation>
    </message>
    <message>
        <source>The first to the ninth tab</source>
        <translation>Erster bis neunter Reiter</translation>
    </message>
    <message>
        <source>Refresh Profile</source>
        <translation>Profil aktualisieren</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Export Selected...</source>
        <translation>Auswahl exportieren …</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Processes: End Process</source>
        <translation>Prozesse: Prozess beenden</translation>
    </message>
    <message>
        <source>Processes: Kill Process</source>
        <translation>Prozesse: Prozess abwürgen</translation>
    </message>
    <message>
        <source>Processes: go to the filter</source>
        <translation>Prozesse: zum Filter</translation>
    </message>
    <message>
        <source>Processes: clear the filter</source>
        <translation>Prozesse: Filter leeren</translation>
    </message>
</context>
<context>
    <name>SnapshotsTab</name>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Export JSON</source>
        <translation>JSON exportieren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Export HTML</source>
        <translation>HTML exportieren</translation>
    </message>
    <message>
        <source>Export Selected...</source>
        <translation>Auswahl exportieren …</translation>
    </message>
    <message>
        <source>Snapshots</source>
        <translation>Schnappschüsse</translation>
    </message>
    <message>
        <source>Snapshot list, newest first</source>
        <translation>Schnappschussliste, neueste zuerst</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>IDLE</source>
        <translation>BEREIT</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>LÄUFT</translation>
    </message>
    <message>
        <source>PAUSED</source>
        <translation>PAUSIERT</translation>
    </message>
</context>
<context>
    <name>SystemTab</name>
    <message>
        <source>Version: %1   |   Build: %2</source>
        <translation>Version: %1   |   Build: %2</translation>
    </message>
    <message>
        <source>Run profile with sudo (requires `sudo -v`)</source>
        <translation>Profil mit sudo erstellen (erfordert `sudo -v`)</translation>
    </message>
    <message>
        <source>Enable security introspection (ports, firewall, services)</source>
        <translation>Sicherheitsprüfung einschalten (Ports, Firewall, Dienste)</translation>
    </message>
    <message>
        <source>Refresh Profile</source>
        <translation>Profil aktualisieren</translation>
    </message>
    <message>
        <source>System profile</source>
        <translation>Systemprofil</translation>
    </message>
    <message>
        <source>System profile text</source>
        <translation>Text des Systemprofils</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>(press Refresh to collect profile)</source>
        <translation>(„Profil aktualisieren“ drücken, um das Profil zu erstellen)</translation>
    </message>
    <message>
        <source>Collecting system profile...

This may take a few seconds depending on installed tools.</source>
        <translation>Das Systemprofil wird erstellt …

Je nach installierten Werkzeugen kann das einige Sekunden dauern.</translation>
    </message>
</context>
<context>
    <name>Theme</name>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Follow the desktop</source>
        <translation>Wie die Arbeitsumgebung</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Farbschema</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Sections</source>
        <translation>Bereiche</translation>
    </message>
</context>
<context>
    <name>telvix::ui::BulkExportDialog</name>
    <message>
        <source>Bulk Export Snapshots</source>
        <translation>Schnappschüsse gesammelt exportieren</translation>
    </message>
    <message>
        <source>Snapshots to export, oldest first</source>
        <translation>Zu exportierende Schnappschüsse, älteste zuerst</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>No snapshots selected.</source>
        <translation>Keine Schnappschüsse ausgewählt.</translation>
    </message>
    <message>
        <source>No snapshots available.</source>
        <translation>Keine Schnappschüsse vorhanden.</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ExportJob</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen …</translation>
    </message>
    <message>
        <source>Writing &quot;%1&quot;
%2 written</source>
        <translation>„%1“ wird geschrieben
%2 geschrieben</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 files (*.%2)</source>
        <translation>%1-Dateien (*.%2)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>telvix::ui::FleetPage</name>
    <message>
        <source>it is empty</source>
        <translation>sie ist leer</translation>
    </message>
    <message>
        <source>only http:// and https:// addresses can be asked</source>
        <translation>nur http://- und https://-Adressen können abgefragt werden</translation>
    </message>
    <message>
        <source>it names no host</source>
        <translation>sie nennt keinen Rechner</translation>
    </message>
    <message>
        <source>its port is not a number from 1 to 65535</source>
        <translation>ihr Port ist keine Zahl von 1 bis 65535</translation>
    </message>
    <message>
        <source>it holds a space, a control character, ? or #</source>
        <translation>sie enthält ein Leerzeichen, ein Steuerzeichen, ? oder #</translation>
    </message>
    <message>
        <source>Prometheus at %1 is not answering: nothing accepts connections there. Is the server running?</source>
        <translation>Prometheus unter %1 antwortet nicht: Dort nimmt nichts Verbindungen an. Läuft der Server?</translation>
    </message>
    <message>
        <source>Prometheus at %1 cannot be reached: %2.</source>
        <translation>Prometheus unter %1 ist nicht erreichbar: %2.</translation>
    </message>
    <message>
        <source>Prometheus at %1 did not answer within %2 seconds.</source>
        <translation>Prometheus unter %1 hat nicht innerhalb von %2 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>Prometheus at %1 sent an answer too large to show.</source>
        <translation>Prometheus unter %1 hat eine Antwort geschickt, die zu groß zum Anzeigen ist.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed: %2.</source>
        <translation>Die sichere Verbindung zu %1 ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>%1 answered with HTTP status %2. Is it the address of a Prometheus server?</source>
        <translation>%1 hat mit HTTP-Status %2 geantwortet. Ist das die Adresse eines Prometheus-Servers?</translation>
    </message>
    <message>
        <source>The answer from %1 is not one Prometheus gives (%2). Is it the address of a Prometheus server?</source>
        <translation>Die Antwort von %1 ist keine, wie Prometheus sie gibt (%2). Ist das die Adresse eines Prometheus-Servers?</translation>
    </message>
    <message>
        <source>Prometheus at %1 refused the question: %2.</source>
        <translation>Prometheus unter %1 hat die Anfrage abgelehnt: %2.</translation>
    </message>
    <message>
        <source>Asking Prometheus at %1 failed: %2.</source>
        <translation>Die Anfrage an Prometheus unter %1 ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>CPU busy</source>
        <translation>CPU ausgelastet</translation>
    </message>
    <message>
        <source>Memory used</source>
        <translation>Belegter Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Disks</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Hottest temperature</source>
        <translation>Höchste Temperatur</translation>
    </message>
    <message>
        <source>received</source>
        <translation>empfangen</translation>
    </message>
    <message>
        <source>sent</source>
        <translation>gesendet</translation>
    </message>
    <message>
        <source>read</source>
        <translation>gelesen</translation>
    </message>
    <message>
        <source>written</source>
        <translation>geschrieben</translation>
    </message>
    <message>
        <source>Fleet</source>
        <translation>Flotte</translation>
    </message>
    <message>
        <source>Fleet status</source>
        <translation>Flottenstatus</translation>
    </message>
    <message>
        <source>Hosts</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Select a host for its last 24 hours.</source>
        <translation>Wählen Sie einen Rechner für seine letzten 24 Stunden.</translation>
    </message>
    <message>
        <source>Selected host</source>
        <translation>Ausgewählter Rechner</translation>
    </message>
    <message>
        <source>“%1” is not the address of a Prometheus server: %2.</source>
        <translation>„%1“ ist nicht die Adresse eines Prometheus-Servers: %2.</translation>
    </message>
    <message>
        <source>Asking Prometheus at %1…</source>
        <translation>Prometheus unter %1 wird abgefragt …</translation>
    </message>
    <message>
        <source>Prometheus at %1 lists no host that exports telvix_build_info (as of %2).</source>
        <translation>Prometheus unter %1 listet keinen Rechner, der telvix_build_info exportiert (Stand %2).</translation>
    </message>
    <message>
        <source>Prometheus at %1 lists no host of the job “%2” (as of %3).</source>
        <translation>Prometheus unter %1 listet keinen Rechner des Jobs „%2“ (Stand %3).</translation>
    </message>
    <message>
        <source>%1 hosts at %2, %3 up, as of %4.</source>
        <translation>%1 Rechner unter %2, %3 erreichbar, Stand %4.</translation>
    </message>
    <message>
        <source>%1, job %2: the last 24 hours</source>
        <translation>%1, Job %2: die letzten 24 Stunden</translation>
    </message>
</context>
<context>
    <name>telvix::ui::GraphSlot</name>
    <message>
        <source>now</source>
        <translation>jetzt</translation>
    </message>
    <message>
        <source>-%1 min</source>
        <translation>-%1 min</translation>
    </message>
    <message>
        <source>-%1 s</source>
        <translation>-%1 s</translation>
    </message>
    <message>
        <source>%1 peak %2 · %3 peak %4</source>
        <translation>%1 Spitze %2 · %3 Spitze %4</translation>
    </message>
</context>
<context>
    <name>telvix::ui::HostTableModel</name>
    <message>
        <source>up</source>
        <translation>erreichbar</translation>
    </message>
    <message>
        <source>down</source>
        <translation>nicht erreichbar</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>%1, job %2</source>
        <translation>%1, Job %2</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Hottest</source>
        <translation>Höchste</translation>
    </message>
</context>
<context>
    <name>telvix::ui::MainWindow</name>
    <message>
        <source>Desktop notification not shown: %1</source>
        <translation>Desktop-Benachrichtigung nicht angezeigt: %1</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ProcessDetailsWindow</name>
    <message>
        <source>Cannot be read: %1</source>
        <translation>Nicht lesbar: %1</translation>
    </message>
    <message>
        <source>Descriptor</source>
        <translation>Deskriptor</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Geöffnete Datei</translation>
    </message>
    <message>
        <source>Mapping</source>
        <translation>Zuordnung</translation>
    </message>
    <message>
        <source>Resident</source>
        <translation>Resident</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Grenze</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>Hart</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Process details</source>
        <translation>Prozessdetails</translation>
    </message>
    <message>
        <source>%1 — Details</source>
        <translation>%1 — Details</translation>
    </message>
    <message>
        <source>Details status</source>
        <translation>Detailstatus</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Wird gelesen …</translation>
    </message>
    <message>
        <source>Environment</source>
        <translation>Umgebung</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Open Files</source>
        <translation>Geöffnete Dateien</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Grenzen</translation>
    </message>
    <message>
        <source>%1 has ended.</source>
        <translation>%1 wurde beendet.</translation>
    </message>
    <message>
        <source>%1, refreshed every second.</source>
        <translation>%1, jede Sekunde aktualisiert.</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Executable</source>
        <translation>Programmdatei</translation>
    </message>
    <message>
        <source>Working folder</source>
        <translation>Arbeitsordner</translation>
    </message>
    <message>
        <source>Parents</source>
        <translation>Eltern</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>Nice</source>
        <translation>Nice</translation>
    </message>
    <message>
        <source>Control group</source>
        <translation>Control Group</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ProcessPage</name>
    <message>
        <source>Changing the priority of %1</source>
        <translation>Das Ändern der Priorität von %1</translation>
    </message>
    <message>
        <source>Killing %1</source>
        <translation>Das Abwürgen von %1</translation>
    </message>
    <message>
        <source>Stopping %1</source>
        <translation>Das Anhalten von %1</translation>
    </message>
    <message>
        <source>Continuing %1</source>
        <translation>Das Fortsetzen von %1</translation>
    </message>
    <message>
        <source>Ending %1</source>
        <translation>Das Beenden von %1</translation>
    </message>
    <message>
        <source>Changed the priority of %1 with authentication.</source>
        <translation>Priorität von %1 mit Legitimierung geändert.</translation>
    </message>
    <message>
        <source>Killed %1 with authentication.</source>
        <translation>%1 mit Legitimierung abgewürgt.</translation>
    </message>
    <message>
        <source>Stopped %1 with authentication.</source>
        <translation>%1 mit Legitimierung angehalten.</translation>
    </message>
    <message>
        <source>Continued %1 with authentication.</source>
        <translation>%1 mit Legitimierung fortgesetzt.</translation>
    </message>
    <message>
        <source>Ended %1 with authentication.</source>
        <translation>%1 mit Legitimierung beendet.</translation>
    </message>
    <message>
        <source>Kill Process</source>
        <translation>Prozess abwürgen</translation>
    </message>
    <message>
        <source>Stop Process</source>
        <translation>Prozess anhalten</translation>
    </message>
    <message>
        <source>Continue Process</source>
        <translation>Prozess fortsetzen</translation>
    </message>
    <message>
        <source>End Process</source>
        <translation>Prozess beenden</translation>
    </message>
    <message>
        <source>It is a process of %1.</source>
        <translation>Es ist ein Prozess von %1.</translation>
    </message>
    <message>
        <source>Kill %1?</source>
        <translation>%1 abwürgen?</translation>
    </message>
    <message>
        <source>End %1?</source>
        <translation>%1 beenden?</translation>
    </message>
    <message>
        <source>The process is stopped at once and cannot save its work.</source>
        <translation>Der Prozess wird sofort gestoppt und kann seine Arbeit nicht sichern.</translation>
    </message>
    <message>
        <source>The process is asked to finish its work and exit.</source>
        <translation>Der Prozess wird gebeten, seine Arbeit abzuschließen und sich zu beenden.</translation>
    </message>
    <message>
        <source>All processes</source>
        <translation>Alle Prozesse</translation>
    </message>
    <message>
        <source>My processes</source>
        <translation>Meine Prozesse</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktive</translation>
    </message>
    <message>
        <source>Show kernel threads</source>
        <translation>Kernel-Threads anzeigen</translation>
    </message>
    <message>
        <source>Tree</source>
        <translation>Baum</translation>
    </message>
    <message>
        <source>Kill It</source>
        <translation>Abwürgen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Change Priority…</source>
        <translation>Priorität ändern …</translation>
    </message>
    <message>
        <source>Copy Command Line</source>
        <translation>Befehlszeile kopieren</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Processes</source>
        <translation>Prozesse</translation>
    </message>
    <message>
        <source>Filter by name, command line, user or PID</source>
        <translation>Nach Name, Befehlszeile, Benutzer oder PID filtern</translation>
    </message>
    <message>
        <source>Process filter</source>
        <translation>Prozessfilter</translation>
    </message>
    <message>
        <source>Which processes</source>
        <translation>Welche Prozesse</translation>
    </message>
    <message>
        <source>Show each process under its parent</source>
        <translation>Jeden Prozess unter seinem Elternprozess zeigen</translation>
    </message>
    <message>
        <source>Process status</source>
        <translation>Prozessstatus</translation>
    </message>
    <message>
        <source>Kill the process that is still running</source>
        <translation>Den noch laufenden Prozess abwürgen</translation>
    </message>
    <message>
        <source>Process count</source>
        <translation>Anzahl der Prozesse</translation>
    </message>
    <message>
        <source>Process actions</source>
        <translation>Prozessaktionen</translation>
    </message>
    <message>
        <source>Process columns</source>
        <translation>Prozessspalten</translation>
    </message>
    <message>
        <source>Tree view</source>
        <translation>Baumansicht</translation>
    </message>
    <message>
        <source>Details of the process</source>
        <translation>Details des Prozesses</translation>
    </message>
    <message>
        <source>%1 processes</source>
        <translation>%1 Prozesse</translation>
    </message>
    <message>
        <source>%1 of %2 processes</source>
        <translation>%1 von %2 Prozessen</translation>
    </message>
    <message>
        <source>An authentication is under way; try again after it.</source>
        <translation>Eine Legitimierung läuft; versuchen Sie es danach erneut.</translation>
    </message>
    <message>
        <source>%1 needs authentication.</source>
        <translation>%1 erfordert eine Legitimierung.</translation>
    </message>
    <message>
        <source>Authenticate…</source>
        <translation>Legitimieren …</translation>
    </message>
    <message>
        <source>Waiting for authentication: %1…</source>
        <translation>Warten auf Legitimierung: %1 …</translation>
    </message>
    <message>
        <source>%1 is still running %2 s after End Process.</source>
        <translation>%1 läuft %2 s nach „Prozess beenden“ noch.</translation>
    </message>
    <message>
        <source>Change Priority</source>
        <translation>Priorität ändern</translation>
    </message>
    <message>
        <source>Nice value of %1,
from -20 (first served) to 19 (served last); a lower value
or another user&apos;s process needs authentication:</source>
        <translation>Nice-Wert von %1,
von -20 (zuerst bedient) bis 19 (zuletzt bedient); ein niedrigerer Wert
oder der Prozess eines anderen Benutzers erfordert eine Legitimierung:</translation>
    </message>
    <message>
        <source>Only an administrator may lower a nice value.</source>
        <translation>Nur ein Administrator darf einen Nice-Wert senken.</translation>
    </message>
    <message>
        <source>CPU %</source>
        <translation>CPU %</translation>
    </message>
    <message>
        <source>CPU % of one core</source>
        <translation>CPU % eines Kerns</translation>
    </message>
    <message>
        <source>CPU % of the whole machine</source>
        <translation>CPU % des ganzen Rechners</translation>
    </message>
    <message>
        <source>Restore Default Columns</source>
        <translation>Standardspalten wiederherstellen</translation>
    </message>
</context>
</TS>
