<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>Время запроса обновления обоев истекло. Проверьте сеть и повторите попытку.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>Время запроса обновления программы истекло. Проверьте сеть и повторите попытку.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Обновление</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>Обои обновлены.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Обновление</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Обновление программы</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Выбрать обои</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>Мои обои</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Перенос файлов</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>Удаление старых файлов. Прогресс:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>Отменить смену папки?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape переносит свои файлы. Ход выполнения:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Выбор экрана</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>У вас несколько экранов. Как показывать обои?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>Только на одном экране</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Копия на каждом экране</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Экран %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Хранилище</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Экраны</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>Только один экран</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Копия на каждом экране</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Автозапуск</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Запускать при входе в систему</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Отзывы</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Отправить отзыв</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Проверить обновления</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Экран %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>Недостаточно места на диске. Освободите место или выберите другую папку.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Выберите папку кэша</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>Эту папку нельзя использовать. Выбрать другую?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>Файлы будут перенесены в новую папку. Во время переноса программа будет недоступна.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Каждый экран воспроизводит свою копию обоев синхронно с остальными</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>Не удалось создать папку</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Не удалось открыть файл</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>Не удалось записать полученные данные</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Не удалось получить ресурс (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Ошибка сети</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Время ожидания истекло</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Проблема с сетью</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>Не удалось записать файл</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>Ошибка проверки файла</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>Не удалось удалить старый файл</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Темы</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Выбрать обои</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Скрыть обои</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Выключить звук</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Показать обои</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Включить звук</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Идёт загрузка обоев, перенос невозможен. Сначала приостановите загрузки.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Подсказка</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Программа значков рабочего стола закрыла бы живые обои, поэтому, пока обои показаны, значки рабочего стола скрыты. Чтобы увидеть значки, выберите «Скрыть обои» в меню в трее.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>Не удалось запустить программу обновления.
Она отсутствует или повреждена.
Переустановите программу.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>Сейчас добавляются обои, поэтому файлы нельзя перенести. Повторите попытку после завершения.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>Этот рабочий стол не может показывать живые обои за окнами. В GNOME включите расширение «Haloscape» в приложении «Расширения» (или выполните gnome-extensions enable haloscape@brenlo.com) либо выберите сеанс X11 при входе.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Щёлкните правой кнопкой мыши по рабочему столу, выберите «Настроить рабочий стол и обои…» и укажите «Haloscape» в поле «Тип обоев», чтобы увидеть живые обои.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>Файл или папка не найдены.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>Этот тип файлов не поддерживается. Можно добавить видео (MP4, WebM, MKV, MOV), изображения (PNG, JPG, WebP, GIF), папку веб-страницы с index.html или файл веб-страницы, а также адреса https.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>Это видео нельзя воспроизвести: его кодек не поддерживается. Используйте видео в H.264, VP8, VP9 или AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>В этой папке нет index.html, поэтому её нельзя использовать как веб-обои.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Можно добавлять только адреса, начинающиеся с https.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>На диске с папкой кэша недостаточно места для копирования. Освободите место или выберите другую папку в настройках.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>Файл был удалён или изменён во время копирования, поэтому он не добавлен.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>Не удаётся записать в папку кэша.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Добавление отменено.</translation>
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
        <translation>Не удалось подготовить распаковку</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>: ошибка распаковки</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Формат архива не поддерживается</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>: не удалось прочитать</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>Не удалось открыть %1 как архив</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Сбой при распаковке</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>Архиву нужен пароль</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>У вас уже последняя версия.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>Доступна новая версия. Обновите программу.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>Доступна новая версия. Обновить сейчас?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Доступна новая версия, но у этого пользователя нет прав на запись в папку программы, поэтому автоматическое обновление невозможно. Обновите программу от имени пользователя с правами на запись или установите новую версию.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>Доступна новая версия, но у её пакета обновления нет действительной подписи, и он отклонён.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>Подпись пакета обновления не совпадает; возможно, он был изменён, поэтому он не установлен.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>У этого пользователя нет прав на запись в папку программы, поэтому обновление не установлено. Обновите программу от имени пользователя с правами на запись или установите новую версию.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>Не удалось установить обновление; программа осталась прежней версии. Подробности — в журнале update.log.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Доступна новая версия %1: обновите её с помощью менеджера пакетов.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>Программа установлена менеджером пакетов, поэтому обновление не установлено. Обновите её с помощью менеджера пакетов.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>У нового проигрывателя обоев нет действительной подписи, поэтому он не установлен; продолжает работать текущий проигрыватель.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Добавить обои</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Добавьте своё видео, изображение, веб-страницу или адрес или перетащите сюда файлы или ссылки</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Отменить добавление</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Видео, изображение или файл веб-страницы…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Папка веб-страницы…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Адрес…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Видео, изображения и веб-страницы (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;Все файлы (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Выберите папку веб-страницы с index.html</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Добавить адрес</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Адрес страницы (https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>Добавление…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>Добавление %1%</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Удалить обои</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>Удалить «%1»? Его копия будет удалена из кэша.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Скачать</translation>
    </message>
</context>
</TS>
