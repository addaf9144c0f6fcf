#!/usr/bin/env python3
"""Fills a Velmora home for screenshots: jobs of every kind with Japanese and very long names, a few
hundred runs over the last weeks, three Codex automations and one imported LaunchAgent.

Usage: seed.py HOME DB_PATH
The database must exist (Velmora creates it and its tables at first start)."""

import json
import os
import random
import sqlite3
import sys
import uuid
from datetime import datetime, timedelta, timezone

home, db_path = sys.argv[1], sys.argv[2]
rng = random.Random(28)
now = datetime.now(timezone.utc).replace(microsecond=0)


def stamp(moment):
    return moment.astimezone(timezone.utc).strftime("%Y-%m-%d %H:%M:%S.") + f"{moment.microsecond // 1000:03d}"


JOBS = [
    # name, schedule, kind, command or prompt, active
    ("毎朝のバックアップ", "0 9 * * *", "command", "tar czf ~/backup/$(date +%F).tgz ~/Documents", True),
    ("Nightly database vacuum and integrity check for the analytics warehouse replica", "30 2 * * *", "command",
     "sqlite3 ~/data/warehouse.db 'PRAGMA integrity_check; VACUUM;'", True),
    ("週次レポートを作成してチームのチャンネルに投稿する（営業・開発・サポートの三部門分をまとめて）", "0 10 * * 1",
     "claudePrompt", "先週のIssueとPRを集計して、週次レポートをMarkdownで書いてください。", True),
    ("依存関係の更新チェック", "0 */6 * * *", "codexPrompt", "依存パッケージの更新を確認し、破壊的変更があれば要約して。", True),
    ("ログのローテーション", "*/30 * * * *", "command", "logrotate -s ~/.cache/logrotate.state ~/.config/logrotate.conf",
     True),
    ("Summarise overnight alerts", "15 7 * * 1-5", "claudePrompt", "Summarise the overnight alerts in alerts.log.", True),
    ("写真フォルダの整理", "0 22 * * 6", "command", "python3 ~/bin/sort_photos.py ~/Pictures", False),
    ("Codexでテストの失敗を調べる", "45 8 * * *", "codexPrompt", "Run the test suite and explain any failures.", True),
    ("ディスク使用量の監視", "0 * * * *", "command", "df -h / | tail -1 | awk '{print $5}'", True),
    ("An extremely long job name that keeps going well past the width of any row, chip, title or sheet in the window",
     "5 4 1 * *", "command", "echo monthly", True),
    ("朝のニュース要約", "0 8 * * *", "claudePrompt", "今朝の技術ニュースを5件、日本語で要約してください。", False),
    ("証明書の期限確認", "0 12 * * 1", "command", "openssl x509 -enddate -noout -in ~/certs/site.pem", True),
]

db = sqlite3.connect(db_path)
db.execute("PRAGMA foreign_keys=ON")
created = now - timedelta(days=40)
job_ids = []
for index, (name, schedule, kind, text, active) in enumerate(JOBS):
    job_id = str(uuid.UUID(int=rng.getrandbits(128))).upper()
    job_ids.append((job_id, kind))
    command = text if kind == "command" else ""
    prompt = text if kind != "command" else None
    db.execute(
        "INSERT INTO jobs (id, name, schedule, command, isActive, createdAt, updatedAt, jobType, prompt, "
        "workingDirectory, groupName, tagsText, executionPermission) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
        (job_id, name, schedule, command, 1 if active else 0, stamp(created), stamp(created + timedelta(hours=index)),
         kind, prompt, None, None, None, "unrestricted"))

runs = 0
long_output = "\n".join(f"[{i:04d}] 処理中: item-{i} ... ok" for i in range(3000))
while runs < 420:
    job_id, kind = rng.choice(job_ids)
    started = now - timedelta(minutes=rng.randint(5, 60 * 24 * 26))
    duration = timedelta(seconds=rng.choice([1, 2, 4, 9, 30, 75, 240, 900]))
    failed = rng.random() < 0.14
    stdout = long_output if runs == 0 else f"完了しました ({runs})\n"
    stderr = "error: 接続がタイムアウトしました\n" if failed else ""
    runtime = {"command": "bash", "claudePrompt": "claude", "codexPrompt": "codex"}[kind]
    cost = round(rng.uniform(0.01, 0.9), 4) if kind != "command" else None
    tokens_in = rng.randint(800, 40000) if kind != "command" else None
    tokens_out = rng.randint(100, 6000) if kind != "command" else None
    db.execute(
        "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger, executionRuntime, "
        "aiTotalCostUSD, aiInputTokens, aiOutputTokens, aiTotalTokens) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
        (str(uuid.UUID(int=rng.getrandbits(128))).upper(), job_id, stamp(started), stamp(started + duration),
         1 if failed else 0, stdout, stderr, rng.choice(["scheduled", "scheduled", "manual"]), runtime, cost, tokens_in,
         tokens_out, (tokens_in or 0) + (tokens_out or 0) if tokens_in else None))
    runs += 1
db.commit()
db.close()

# Codex: three automations, one with a very long name, runs with each outcome.
codex = os.path.join(home, ".codex")
automations = [
    ("daily-triage", "毎日のIssueトリアージ", "FREQ=DAILY;BYHOUR=9;BYMINUTE=0", "ACTIVE"),
    ("weekly-deps", "Weekly dependency audit across every repository in the organisation, with a summary per team",
     "FREQ=WEEKLY;BYDAY=MO;BYHOUR=8", "ACTIVE"),
    ("release-notes", "リリースノートの下書き", "FREQ=HOURLY;INTERVAL=6;BYMINUTE=30", "PAUSED"),
]
for folder, name, rule, status in automations:
    path = os.path.join(codex, "automations", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "automation.toml"), "w", encoding="utf-8") as f:
        f.write(f'id = "{folder}"\nname = "{name}"\nprompt = "{name}を実行してください。"\nstatus = "{status}"\n'
                f'rrule = "{rule}"\nmodel = "gpt-5-codex"\nreasoning_effort = "medium"\n'
                f'cwds = ["{home}/projects/app"]\n')
    for days_ago, outcome in [(1, "0"), (2, "1"), (4, "0")]:
        day = (now - timedelta(days=days_ago)).date().isoformat()
        run = os.path.join(path, f"run-{day}")
        os.makedirs(run, exist_ok=True)
        with open(os.path.join(run, "exit_code"), "w") as f:
            f.write(outcome)

# One imported LaunchAgent with its own log.
agents = os.path.join(home, "Library", "LaunchAgents")
os.makedirs(agents, exist_ok=True)
log = os.path.join(home, "agent.log")
with open(log, "w", encoding="utf-8") as f:
    f.write("".join(f"{(now - timedelta(minutes=60 - i)).isoformat()} heartbeat {i}\n" for i in range(60)))
with open(os.path.join(agents, "com.example.sync.plist"), "w", encoding="utf-8") as f:
    f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>Label</key><string>com.example.sync</string>
<key>ProgramArguments</key><array><string>/bin/sh</string><string>-c</string><string>while true; do date; sleep 30; done</string></array>
<key>KeepAlive</key><true/>
<key>StandardOutPath</key><string>{log}</string>
</dict></plist>
""")
print(f"seeded {len(JOBS)} jobs, {runs} runs, {len(automations)} automations, 1 agent")
