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
        <translation>Erneut</translation>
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
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Dateien verschieben</translation>
    </message>
    <message>
        <source>Miren正在搬家中，当前进度：</source>
        <translation>Miren verschiebt Ihre Dateien. Fortschritt:</translation>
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
        <source>多屏合播放一个视频</source>
        <translation>Alle Bildschirme zeigen dasselbe Video</translation>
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
        <source>Vesk</source>
        <translation>Vesk</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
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
        <translation>Stumm</translation>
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
        <translation>Ton an</translation>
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
        <translation>Erneut</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Eine neuere Version %1 ist verfügbar: Aktualisieren Sie sie mit Ihrer Paketverwaltung.</translation>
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
