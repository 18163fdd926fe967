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
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Перенос файлов</translation>
    </message>
    <message>
        <source>Miren正在搬家中，当前进度：</source>
        <translation>Miren переносит файлы. Прогресс:</translation>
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
        <source>多屏合播放一个视频</source>
        <translation>Все экраны показывают одно видео</translation>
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
        <translation>Выбрать обои</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Скрыть обои</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Без звука</translation>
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
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Доступна новая версия %1: обновите её с помощью менеджера пакетов.</translation>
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
