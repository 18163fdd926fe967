<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>La actualización de los fondos agotó el tiempo. Compruebe la red e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>La solicitud de actualización del programa agotó el tiempo. Compruebe la red e inténtelo de nuevo.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Actualización</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>Los fondos se han actualizado.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Actualización</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Actualización del programa</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>Descargando...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Elegir fondo</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>Mis fondos</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Mover archivos</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>Eliminando los archivos antiguos. Progreso:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>¿Cancelar el cambio de carpeta?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape está moviendo sus archivos. Progreso:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Elegir pantalla</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>Tiene varias pantallas. ¿Cómo se muestra el fondo?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>Solo en una pantalla</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copiar en cada pantalla</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Pantalla %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Almacenamiento</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Cambiar</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Pantallas</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>Solo una pantalla</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copiar en cada pantalla</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Inicio automático</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Iniciar con el sistema</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Enviar comentarios</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Versión</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Pantalla %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>No hay espacio suficiente. Libere espacio o elija otra carpeta.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Cambiar</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Elegir la carpeta de caché</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>Esta carpeta no es válida. ¿Elegir otra?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>Los archivos se moverán a la nueva carpeta. El programa no podrá usarse mientras tanto.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Cambiar</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Cada pantalla reproduce su propia copia del fondo, sincronizada</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>No se pudo crear la carpeta</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>No se pudo abrir el archivo</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>No se pudieron escribir los datos recibidos</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Error al obtener el recurso (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Error de red</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Tiempo de espera agotado</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Problema de red</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>No se pudo escribir el archivo</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>Error al verificar el archivo</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>No se pudo eliminar el archivo antiguo</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Temas</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Elegir fondo</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Ocultar fondo</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Silenciar</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Mostrar fondo</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Activar sonido</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Se están descargando fondos y no se puede mover la carpeta. Pause primero las descargas.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Aviso del escritorio</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Su programa de iconos del escritorio taparía el fondo animado, así que los iconos se ocultan mientras se muestra. Elija «Ocultar fondo» en el menú de la bandeja para ver los iconos.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>No se pudo iniciar el actualizador.
Falta o está dañado.
Vuelva a instalar el programa.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>Se está añadiendo un fondo y ahora no se pueden mover los archivos. Inténtelo de nuevo cuando termine.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>Este escritorio no puede mostrar un fondo animado detrás de sus ventanas. En GNOME, active la extensión «Haloscape» en la aplicación Extensiones (o ejecute gnome-extensions enable haloscape@brenlo.com), o elija una sesión X11 al iniciar sesión.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Haga clic derecho en el escritorio, elija «Configurar el escritorio y el fondo…» y ponga «Tipo de fondo» en «Haloscape» para ver el fondo animado.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>No se encuentra este archivo o carpeta.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>Este tipo de archivo no es compatible. Puede añadir vídeos (MP4, WebM, MKV, MOV), imágenes (PNG, JPG, WebP, GIF), una carpeta de página web con index.html o un archivo de página web, y direcciones https.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>No se puede reproducir este vídeo: su códec no es compatible. Use un vídeo codificado en H.264, VP8, VP9 o AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>Esta carpeta no tiene index.html, así que no puede ser un fondo de página web.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Solo se pueden añadir direcciones que empiecen por https.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>No hay espacio suficiente en el disco de la carpeta de caché para copiarlo. Libere espacio o elija otra ubicación en la configuración.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>El archivo se eliminó o cambió mientras se copiaba, así que no se ha añadido.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>No se puede escribir en la carpeta de caché.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Se ha cancelado.</translation>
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
        <translation>No se pudo preparar la extracción</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>: error de extracción</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Formato de archivo no compatible</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>no se pudo leer</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>No se puede abrir %1 como archivo comprimido</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Error durante la extracción</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>El archivo requiere contraseña</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Ya tiene la última versión.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>Hay una versión nueva. Actualice, por favor.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>Hay una versión nueva. ¿Actualizar ahora?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Hay una versión nueva, pero este usuario no puede escribir en la carpeta del programa, así que no se puede actualizar automáticamente. Actualice con un usuario que pueda escribir en ella o instale la versión nueva.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>Hay una versión nueva, pero su paquete de actualización no tiene una firma válida y se ha rechazado.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>La firma del paquete de actualización no coincide; puede haber sido alterado y no se ha instalado.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Este usuario no puede escribir en la carpeta del programa, así que la actualización no se ha instalado. Actualice con un usuario que pueda escribir en ella o instale la versión nueva.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>No se pudo instalar la actualización; el programa sigue en la versión anterior. Consulte el archivo de registro update.log para más detalles.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Hay una versión más reciente %1 disponible: actualícela con su gestor de paquetes.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>Este programa lo instaló el gestor de paquetes, así que la actualización no se instaló. Actualícelo con su gestor de paquetes.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>El nuevo reproductor de fondos no tiene una firma válida y no se ha instalado; se sigue usando el reproductor actual.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Añadir fondo</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Añada sus vídeos, imágenes, páginas web o direcciones, o arrastre aquí archivos o enlaces</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Vídeo, imagen o archivo de página web…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Carpeta de página web…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Dirección…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Vídeos, imágenes y páginas web (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Elija una carpeta de página web con index.html</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Añadir dirección</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Dirección web (https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>Añadiendo…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>Añadiendo %1 %</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Eliminar fondo</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>¿Eliminar «%1»? Su copia se borrará de la caché.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Usar</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Sonido</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Descargar</translation>
    </message>
</context>
</TS>
