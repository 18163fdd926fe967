<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miren正在搬家中，当前进度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>多屏合播放一个视频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>Vesk</source>
        <translation>主题壁纸</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择桌面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>静音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Haloscape</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UncompressManager</name>
    <message>
        <source>获取解压缩对象失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有声</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
