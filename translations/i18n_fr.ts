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
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Déplacement des fichiers</translation>
    </message>
    <message>
        <source>Miren正在搬家中，当前进度：</source>
        <translation>Miren déplace vos fichiers. Progression :</translation>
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
        <source>多屏合播放一个视频</source>
        <translation>Tous les écrans lisent la même vidéo</translation>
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
        <translation>Info bureau</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>Votre gestionnaire d’icônes du bureau masquerait le fond animé : les icônes sont donc cachées tant qu’il est affiché. Choisissez « Masquer le fond » dans le menu de la zone de notification pour voir les icônes.</translation>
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
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Une nouvelle version %1 est disponible : mettez-la à jour avec votre gestionnaire de paquets.</translation>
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
