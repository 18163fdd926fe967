<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>Die Aktualisierung der Hintergründe hat zu lange gedauert. Prüfen Sie das Netzwerk und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>Die Suche nach Programmupdates hat zu lange gedauert. Prüfen Sie das Netzwerk und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>Die Hintergründe wurden aktualisiert.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Programmaktualisierung</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>Wird heruntergeladen...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Hintergrund wählen</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>Meine Hintergründe</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Dateien verschieben</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>Alte Dateien werden gelöscht. Fortschritt:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>Ordnerwechsel abbrechen?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape verschiebt seine Dateien. Fortschritt:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Bildschirm wählen</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>Sie haben mehrere Bildschirme. Wie soll der Hintergrund erscheinen?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>Nur auf einem Bildschirm</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Auf jedem Bildschirm</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Bildschirm %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Speicherort</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Bildschirme</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>Nur ein Bildschirm</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Auf jedem Bildschirm</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Feedback senden</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Bildschirm %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>Nicht genug Speicherplatz. Geben Sie Platz frei oder wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Cache-Ordner wählen</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>Dieser Ordner ist ungeeignet. Einen anderen wählen?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>Die Dateien werden in den neuen Ordner verschoben. Währenddessen ist das Programm nicht nutzbar.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Jeder Bildschirm spielt das Hintergrundbild selbst ab, im Gleichtakt</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>Ordner konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Datei konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>Empfangene Daten konnten nicht geschrieben werden</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Download fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Netzwerkproblem</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>Dateiprüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>Alte Datei konnte nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Themen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Hintergrund wählen</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Hintergrund ausblenden</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Stummschalten</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Hintergrund einblenden</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Ton einschalten</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Es werden noch Hintergründe geladen, daher kann der Ordner nicht verschoben werden. Pausieren Sie zuerst die Downloads.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Desktop-Hinweis</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Ihr Desktop-Symbolprogramm würde den animierten Hintergrund verdecken. Solange er angezeigt wird, sind die Desktop-Symbole daher ausgeblendet. Wählen Sie im Tray-Menü „Hintergrund ausblenden“, um die Symbole zu sehen.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>Das Aktualisierungsprogramm konnte nicht gestartet werden.
Es fehlt oder ist beschädigt.
Bitte installieren Sie das Programm neu.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>Gerade wird ein Hintergrund hinzugefügt, daher können die Dateien jetzt nicht verschoben werden. Versuchen Sie es danach erneut.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>Dieser Desktop kann kein Live-Hintergrundbild hinter seinen Fenstern zeigen. Unter GNOME schalten Sie in der Anwendung „Erweiterungen“ die Erweiterung „Haloscape“ ein (oder führen gnome-extensions enable haloscape@brenlo.com aus) oder wählen beim Anmelden eine X11-Sitzung.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Klicken Sie mit der rechten Maustaste auf die Arbeitsfläche, wählen Sie „Arbeitsfläche und Hintergrundbild einrichten …“ und stellen Sie „Hintergrundbild-Typ“ auf „Haloscape“, um das animierte Hintergrundbild zu sehen.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>Diese Datei oder dieser Ordner wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>Dieser Dateityp wird nicht unterstützt. Hinzufügen können Sie Videos (MP4, WebM, MKV, MOV), Bilder (PNG, JPG, WebP, GIF), einen Webseitenordner mit index.html oder eine Webseitendatei sowie https-Adressen.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>Dieses Video kann nicht abgespielt werden: sein Codec wird nicht unterstützt. Verwenden Sie ein Video in H.264, VP8, VP9 oder AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>Dieser Ordner enthält keine index.html und kann daher kein Webseiten-Hintergrund sein.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Nur Adressen, die mit https beginnen, können hinzugefügt werden.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>Auf dem Datenträger des Cache-Ordners ist nicht genug Platz für die Kopie. Schaffen Sie Platz oder wählen Sie in den Einstellungen einen anderen Speicherort.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>Die Datei wurde während des Kopierens gelöscht oder geändert und daher nicht hinzugefügt.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>Der Cache-Ordner kann nicht beschrieben werden.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Hinzufügen abgebrochen.</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Haloscape</source>
        <translation>Haloscape</translation>
    </message>
</context>
<context>
    <name>UncompressManager</name>
    <message>
        <source>获取解压缩对象失败</source>
        <translation>Entpacken konnte nicht vorbereitet werden</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>: Entpacken fehlgeschlagen</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Archivformat wird nicht unterstützt</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>%1 kann nicht als Archiv geöffnet werden</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Entpacken fehlgeschlagen</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>Das Archiv braucht ein Passwort</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Sie haben bereits die neueste Version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>Eine neue Version ist verfügbar. Bitte aktualisieren Sie.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>Eine neue Version ist verfügbar. Jetzt aktualisieren?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Eine neue Version ist verfügbar, aber dieser Benutzer darf den Ordner des Programms nicht ändern, daher ist keine automatische Aktualisierung möglich. Aktualisieren Sie als Benutzer mit Schreibrechten oder installieren Sie die neue Version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>Eine neue Version ist verfügbar, aber ihr Aktualisierungspaket hat keine gültige Signatur und wurde abgelehnt.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>Die Signatur des Aktualisierungspakets stimmt nicht; es wurde möglicherweise verändert und wird nicht installiert.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Dieser Benutzer darf den Ordner des Programms nicht ändern, daher wurde die Aktualisierung nicht installiert. Aktualisieren Sie als Benutzer mit Schreibrechten oder installieren Sie die neue Version.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>Die Aktualisierung konnte nicht installiert werden; das Programm ist weiterhin die bisherige Version. Einzelheiten stehen in der Protokolldatei update.log.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Eine neuere Version %1 ist verfügbar: Aktualisieren Sie sie mit Ihrer Paketverwaltung.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>Dieses Programm wurde von der Paketverwaltung installiert; das Update wurde nicht installiert. Aktualisieren Sie es mit Ihrer Paketverwaltung.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>Der neue Hintergrund-Player hat keine gültige Signatur und wurde nicht installiert; der bisherige Player bleibt in Gebrauch.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Eigene Videos, Bilder, Webseiten oder Adressen hinzufügen, oder Dateien und Links hierher ziehen</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Hinzufügen abbrechen</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Video, Bild oder Webseitendatei…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Webseitenordner…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Adresse…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Videos, Bilder und Webseiten (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Webseitenordner mit index.html wählen</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Adresse hinzufügen</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Webadresse (https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>Wird hinzugefügt…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>Hinzufügen %1 %</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Hintergrund löschen</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>„%1“ löschen? Die Kopie wird aus dem Cache entfernt.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Verwenden</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Herunterladen</translation>
    </message>
</context>
</TS>
