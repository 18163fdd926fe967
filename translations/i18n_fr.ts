<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>La mise à jour des fonds d&apos;écran a expiré. Vérifiez votre réseau et réessayez.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>La recherche de mise à jour du programme a expiré. Vérifiez votre réseau et réessayez.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>Les fonds d&apos;écran ont été mis à jour.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Mise à jour du programme</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>Téléchargement...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Choisir un fond</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>Mes fonds d&apos;écran</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Déplacement des fichiers</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>Suppression des anciens fichiers. Progression :</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>Annuler le changement de dossier ?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>Haloscape déplace ses fichiers. Progression :</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Choisir l&apos;écran</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>Vous avez plusieurs écrans. Comment afficher le fond ?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>Sur un seul écran</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copier sur chaque écran</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Écran %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Stockage</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Changer</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Écrans</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>Un seul écran</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copier sur chaque écran</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Démarrage</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Lancer au démarrage</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Donner un avis</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Écran %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>Espace disque insuffisant. Libérez de l&apos;espace ou choisissez un autre dossier.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Changer</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Choisir le dossier du cache</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>Ce dossier n&apos;est pas utilisable. En choisir un autre ?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>Les fichiers seront déplacés vers le nouveau dossier. Le programme sera indisponible pendant le déplacement.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Chaque écran lit sa propre copie du fond d&apos;écran, en synchronisation</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Impossible d&apos;ouvrir le fichier</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>Impossible d&apos;écrire les données reçues</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Échec du téléchargement (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Erreur réseau</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Délai dépassé</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Problème de réseau</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>Impossible d&apos;écrire le fichier</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>Échec de la vérification du fichier</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>Impossible de supprimer l&apos;ancien fichier</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Thèmes</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Choisir un fond</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Masquer le fond</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Couper le son</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Afficher le fond</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Rétablir le son</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Des fonds sont en cours de téléchargement : le dossier ne peut pas être déplacé. Mettez d&apos;abord les téléchargements en pause.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Icônes du bureau</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Votre gestionnaire d’icônes du bureau masquerait le fond animé : les icônes sont donc cachées tant qu’il est affiché. Choisissez « Masquer le fond » dans le menu de la zone de notification pour voir les icônes.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>Impossible de lancer le programme de mise à jour.
Il est absent ou endommagé.
Veuillez réinstaller le programme.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>Un fond d&apos;écran est en cours d&apos;ajout : les fichiers ne peuvent pas être déplacés pour l&apos;instant. Réessayez une fois l&apos;ajout terminé.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>Ce bureau ne peut pas afficher de fond d’écran animé derrière ses fenêtres. Sous GNOME, activez l’extension « Haloscape » dans l’application Extensions (ou lancez gnome-extensions enable haloscape@brenlo.com), ou choisissez une session X11 à la connexion.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Faites un clic droit sur le bureau, choisissez « Configurer le bureau et le fond d’écran… » et réglez « Type de fond d’écran » sur « Haloscape » pour afficher le fond d’écran animé.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>Ce fichier ou dossier est introuvable.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>Ce type de fichier n&apos;est pas pris en charge. Vous pouvez ajouter des vidéos (MP4, WebM, MKV, MOV), des images (PNG, JPG, WebP, GIF), un dossier de page web contenant un index.html ou un fichier de page web, et des adresses https.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>Impossible de lire cette vidéo : son codec n&apos;est pas pris en charge. Utilisez une vidéo encodée en H.264, VP8, VP9 ou AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>Ce dossier ne contient pas de index.html : il ne peut pas servir de fond d&apos;écran web.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Seules les adresses commençant par https peuvent être ajoutées.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>Espace disque insuffisant pour le dossier de cache : la copie est impossible. Libérez de l&apos;espace ou choisissez un autre dossier dans les paramètres.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>Le fichier a été supprimé ou modifié pendant la copie : il n&apos;a pas été ajouté.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>Impossible d&apos;écrire dans le dossier de cache.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Ajout annulé.</translation>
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
        <translation>Impossible de préparer l&apos;extraction</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>: échec de l&apos;extraction</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Format d&apos;archive non pris en charge</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>est illisible</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>Impossible d&apos;ouvrir %1 comme archive</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Échec de l&apos;extraction</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>L&apos;archive demande un mot de passe</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Vous avez déjà la dernière version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>Une nouvelle version est disponible. Veuillez mettre à jour.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>Une nouvelle version est disponible. Mettre à jour maintenant ?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Une nouvelle version est disponible, mais cet utilisateur ne peut pas écrire dans le dossier du programme : la mise à jour automatique est impossible. Mettez à jour avec un utilisateur qui peut y écrire, ou installez la nouvelle version.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>Une nouvelle version est disponible, mais son paquet de mise à jour n&apos;a pas de signature valide : il a été refusé.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>La signature du paquet de mise à jour ne correspond pas ; il a peut-être été modifié et n&apos;a pas été installé.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Cet utilisateur ne peut pas écrire dans le dossier du programme : la mise à jour n&apos;a pas été installée. Mettez à jour avec un utilisateur qui peut y écrire, ou installez la nouvelle version.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>La mise à jour n&apos;a pas pu être installée ; le programme reste dans sa version précédente. Les détails sont dans le fichier journal update.log.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Une nouvelle version %1 est disponible : mettez-la à jour avec votre gestionnaire de paquets.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>Ce programme a été installé par le gestionnaire de paquets ; la mise à jour n’a pas été installée. Mettez-le à jour avec votre gestionnaire de paquets.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>Le nouveau lecteur de fonds d&apos;écran n&apos;a pas de signature valide et n&apos;a pas été installé ; le lecteur actuel reste utilisé.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Ajoutez vos vidéos, images, pages web ou adresses, ou déposez ici des fichiers ou des liens</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Annuler l&apos;ajout</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Vidéo, image ou fichier de page web…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Dossier de page web…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Adresse…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Vidéos, images et pages web (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Choisir un dossier de page web contenant un index.html</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Ajouter une adresse</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Adresse web (https://…) :</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>Ajout…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>Ajout %1 %</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Supprimer le fond d&apos;écran</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>Supprimer « %1 » ? Sa copie sera retirée du cache.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Utiliser</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Son</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Télécharger</translation>
    </message>
</context>
</TS>
