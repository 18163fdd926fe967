<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>The resource update request timed out. Please check your network and try again.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>The program update request timed out. Please check your network and try again.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Update notice</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>Wallpapers have been updated.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Update notice</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Program update</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Choose wallpaper</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>My wallpapers</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Moving wallpapers</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>Deleting the old files. Progress:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>Stop moving to the new folder?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape is moving its files. Progress:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Choose screens</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>You have several screens. How should the wallpaper show?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>On one screen only</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copy to every screen</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Screen %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Change folder</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Screens</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>One screen only</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copy to every screen</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Start-up</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Start with the system</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Send feedback</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Screen %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>Not enough disk space. Free some space or choose another folder.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Choose the cache folder</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>This folder can&apos;t be used. Choose another one?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>The files will be moved to the new folder. The program can&apos;t be used while they move.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Each screen plays its own copy of the wallpaper, kept in step</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>Failed to create the folder</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Failed to open the file</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>Failed to write the received data</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Failed to get the network resource (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Request timed out</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Network problem</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>Failed to write the file</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>File verification failed</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>Failed to delete the old file</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Themes</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Choose wallpaper</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Hide wallpaper</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Show wallpaper</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Desktop tip</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Your desktop icon program paints over the live wallpaper, so the desktop icons are hidden while the wallpaper is shown. Choose “Hide wallpaper” in the tray menu to see them.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Wallpapers are downloading, so the folder can&apos;t be moved now. Pause the downloads first.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>The updater could not be started.
It is missing or damaged.
Please reinstall the program.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>A wallpaper is being added, so the files cannot be moved now. Try again once it is done.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>This desktop cannot show a live wallpaper behind its windows. On GNOME, turn on the “Haloscape” extension in the Extensions app (or run gnome-extensions enable haloscape@brenlo.com), or choose an X11 session when you log in.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Right-click the desktop, choose “Configure Desktop and Wallpaper…” and set “Wallpaper type” to “Haloscape” to show the live wallpaper.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>This file or folder cannot be found.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>This type of file is not supported. You can add videos (MP4, WebM, MKV, MOV), pictures (PNG, JPG, WebP, GIF), a web page folder with an index.html or a web page file, and https addresses.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>This video cannot be played: its codec is not supported. Use a video encoded with H.264, VP8, VP9 or AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>This folder has no index.html, so it cannot be a web page wallpaper.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Only addresses that start with https can be added.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>There is not enough free space on the disk of the cache folder to copy it. Free some space, or choose another storage folder in the settings.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>The file was removed or changed while it was being copied, so it was not added.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>The cache folder cannot be written.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Adding was cancelled.</translation>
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
        <translation>Failed to get the extraction object</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>extraction failed</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Failed to get the handler for the archive format</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>could not be read</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>Cannot open %1 as an archive</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Extraction failed</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>The archive needs a password</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>You already have the latest version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>A new version is available. Please update.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>A new version is available. Update now?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>A new version is available, but this user cannot write to the program&apos;s folder, so it cannot be updated automatically. Update as a user who can write there, or install the new version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>A new version is available, but its update package has no valid signature and was refused.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>The update package&apos;s signature does not match; it may have been tampered with and was not installed.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>This user cannot write to the program&apos;s folder, so the update was not installed. Update as a user who can write there, or install the new version.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>The update could not be installed; the program is still the earlier version. See the log file update.log for details.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>A newer version %1 is available: update it with your package manager.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>This program was installed by the package manager, so the update was not installed. Update it with your package manager.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>The new wallpaper player has no valid signature and was not installed; the current player stays in use.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Add wallpaper</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Add your own video, picture, web page or address, or drop files or links here</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Cancel adding</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Video, picture or web page file…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Web page folder…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Address…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Videos, pictures and web pages (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;All files (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Choose a web page folder with an index.html</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Add an address</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Web address (https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>Adding…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>Adding %1%</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Delete wallpaper</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>Delete “%1”? Its copy is removed from the cache.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Use now</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
</context>
</TS>
